// CRC-16/T10-DIF on the carry-less multiply (PCLMULQDQ) of x86 processors.
//
// The bytes are taken sixteen at a time as polynomials of degree below 128, the first byte's
// top bit the highest coefficient. Folding keeps a 128-bit value congruent, modulo the CRC
// polynomial P, to everything read so far: for a value X = H·x^64 + L carried D bits further,
// X·x^D ≡ H·(x^(D+64) mod P) + L·(x^D mod P), two 64×16-bit carry-less products. Four values
// run side by side, 64 bytes apart, so that the products overlap; at the end they fold into
// one, whose sixteen bytes give the CRC through the table like any other sixteen bytes.
#include "engine/endpoints/scsi/crc_t10dif.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define VARNEL_CRC_CARRYLESS 1
#include <immintrin.h>
#endif

namespace varnel {

#ifdef VARNEL_CRC_CARRYLESS

namespace {

constexpr std::uint32_t kPolynomial = 0x18BB7;  // with its x^16 term
constexpr std::size_t kLane = 16;
constexpr std::size_t kLanes = 4;
constexpr std::size_t kStride = kLane * kLanes;

// x^n mod P.
constexpr std::uint64_t XPowerMod(unsigned n) {
    std::uint32_t r = 1;
    for (unsigned i = 0; i < n; ++i) {
        r <<= 1;
        if (r & 0x10000) {
            r ^= kPolynomial;
        }
    }
    return r;
}

#define VARNEL_CARRYLESS_TARGET __attribute__((target("pclmul,ssse3")))

// The constants that carry a value `distance` bits: x^(distance+64) mod P for its high half,
// x^distance mod P for its low half.
template <unsigned distance>
VARNEL_CARRYLESS_TARGET __m128i FoldConstants() {
    constexpr std::uint64_t high = XPowerMod(distance + 64);
    constexpr std::uint64_t low = XPowerMod(distance);
    return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}

VARNEL_CARRYLESS_TARGET __m128i Fold(__m128i value, __m128i constants) {
    return _mm_xor_si128(_mm_clmulepi64_si128(value, constants, 0x11),
                         _mm_clmulepi64_si128(value, constants, 0x00));
}

// Sixteen bytes as a 128-bit polynomial: the byte order reversed, so that bit i of the
// register is the coefficient of x^i.
VARNEL_CARRYLESS_TARGET __m128i Reversal() {
    return _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

VARNEL_CARRYLESS_TARGET __m128i Load(const std::uint8_t* bytes) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)), Reversal());
}

VARNEL_CARRYLESS_TARGET std::uint16_t Carryless(std::span<const std::uint8_t> bytes,
                                                std::uint16_t crc) {
    if (bytes.size() < kStride) {
        return CrcT10DifTable(bytes, crc);
    }
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    // The CRC so far joins the first two bytes: it stands for the bytes before them.
    __m128i lanes[kLanes];
    for (std::size_t i = 0; i < kLanes; ++i) {
        lanes[i] = Load(p + i * kLane);
    }
    lanes[0] = _mm_xor_si128(lanes[0], _mm_slli_si128(_mm_cvtsi32_si128(crc), 14));
    p += kStride;
    left -= kStride;

    const __m128i acrossStride = FoldConstants<kStride * 8>();
    for (; left >= kStride; left -= kStride, p += kStride) {
        for (std::size_t i = 0; i < kLanes; ++i) {
            lanes[i] = _mm_xor_si128(Fold(lanes[i], acrossStride), Load(p + i * kLane));
        }
    }
    const __m128i acrossLane = FoldConstants<kLane * 8>();
    __m128i value = lanes[0];
    for (std::size_t i = 1; i < kLanes; ++i) {
        value = _mm_xor_si128(Fold(value, acrossLane), lanes[i]);
    }
    for (; left >= kLane; left -= kLane, p += kLane) {
        value = _mm_xor_si128(Fold(value, acrossLane), Load(p));
    }

    alignas(16) std::uint8_t folded[kLane];
    _mm_store_si128(reinterpret_cast<__m128i*>(folded), _mm_shuffle_epi8(value, Reversal()));
    return CrcT10DifTable({p, left}, CrcT10DifTable(folded, 0));
}

}  // namespace

CrcT10DifFunction CrcT10DifCarryless() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3")) {
        return Carryless;
    }
    return nullptr;
}

#else

CrcT10DifFunction CrcT10DifCarryless() {
    return nullptr;
}

#endif

}  // namespace varnel
