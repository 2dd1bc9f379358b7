// The T10 protection tuple that ends a 520-byte sector: bytes 512 to 519 after the 512 data
// bytes, big-endian: the guard (the CRC-16/T10-DIF of the data), the application tag and the
// reference tag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace varnel {

inline constexpr std::size_t kProtectedDataBytes = 512;
inline constexpr std::size_t kProtectionTupleBytes = 8;
inline constexpr std::size_t kProtectedSectorBytes = kProtectedDataBytes + kProtectionTupleBytes;

// An application tag of FFFFh: the tuple is not to be checked.
inline constexpr std::uint16_t kUncheckedApplicationTag = 0xFFFF;

struct ProtectionTuple {
    std::uint16_t guard = 0;
    std::uint16_t applicationTag = 0;
    std::uint32_t referenceTag = 0;
};

using ProtectedSector = std::span<const std::uint8_t, kProtectedSectorBytes>;

ProtectionTuple ReadProtectionTuple(ProtectedSector sector);

enum class GuardCheck {
    kMatch,      // the guard is the CRC of the data bytes
    kMismatch,   // it is not
    kUnchecked,  // the application tag says the tuple is not to be checked: neither
};

GuardCheck CheckGuard(ProtectedSector sector);

}  // namespace varnel
