// Every way of computing CRC-16/T10-DIF against the check value and a bitwise reference, over
// lengths and alignments around the sizes each way handles in one step.
#include "engine/endpoints/scsi/crc_t10dif.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>

#include "bytes.h"
#include "crc_reference.h"

using namespace varnel;

namespace {

// A named CRC function. The carry-less one can be null.
struct Way {
    const char* name;
    CrcT10DifFunction crc;
};

class CrcT10DifWay : public testing::TestWithParam<Way> {
  protected:
    // CrcT10DifCarryless() gives null when the processor lacks carry-less multiply, so those cases
    // are skipped rather than failed.
    void SetUp() override {
        if (GetParam().crc == nullptr) {
            GTEST_SKIP() << "the processor has no carry-less multiply";
        }
    }
    // The second argument carries on from an earlier CRC. It defaults to 0, the start value for
    // fresh data.
    std::uint16_t Crc(std::span<const std::uint8_t> bytes, std::uint16_t crc = 0) const {
        return GetParam().crc(bytes, crc);
    }
};

// A fixed seed gives the same bytes on every run. Each byte keeps the low 8 bits of the
// generator's 32-bit output.
Bytes RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

// With start value 0 and no final XOR, zeros give 0. For the single byte 01, only the last bit
// sets the top, so the CRC is 0 << 1 ^ 0x8BB7 = 0x8BB7.
TEST_P(CrcT10DifWay, KnownValues) {
    constexpr std::string_view kCheck = "123456789";
    const struct {
        const char* name;
        Bytes bytes;
        std::uint16_t crc;
    } cases[] = {
        {"check value", Bytes(kCheck.begin(), kCheck.end()), 0xD0DB},
        {"nothing", {}, 0x0000},
        {"512 zeros", Bytes(512, 0x00), 0x0000},
        {"one byte 01", {0x01}, 0x8BB7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Crc(c.bytes), c.crc) << c.name;
    }
}

TEST_P(CrcT10DifWay, MatchesTheBitwiseReference) {
    // Lengths around the 16- and 64-byte steps and a sector, at every alignment to 16 bytes.
    const Bytes bytes = RandomBytes(4096 + 64, 1);
    const std::size_t lengths[] = {1,   15,  16,  17,  63,  64,  65,   79,   80,  127,
                                   128, 129, 511, 512, 513, 520, 1024, 1040, 4096};
    for (std::size_t offset = 0; offset < 16; ++offset) {
        for (const std::size_t length : lengths) {
            const std::span<const std::uint8_t> part(bytes.data() + offset, length);
            EXPECT_EQ(Crc(part), ReferenceCrcT10Dif(part)) << offset << "+" << length;
        }
    }
}

// The CRC of the first split bytes, fed in as the start value for the rest, must equal the CRC of
// all 700 bytes. This holds even for a single leading byte (split 1) or a single trailing byte
// (split 699).
TEST_P(CrcT10DifWay, GoesOnFromAnEarlierCrc) {
    const Bytes bytes = RandomBytes(700, 2);
    const std::uint16_t whole = ReferenceCrcT10Dif(bytes);
    for (const std::size_t split : {1, 2, 15, 64, 100, 512, 636, 699}) {
        const std::span<const std::uint8_t> all(bytes);
        EXPECT_EQ(Crc(all.subspan(split), Crc(all.first(split))), whole) << split;
    }
}

// "chosen" is whichever function CrcT10Dif stands for at run time, so it is checked alongside both
// fixed ways.
INSTANTIATE_TEST_SUITE_P(Ways, CrcT10DifWay,
                         testing::Values(Way{"chosen", CrcT10Dif}, Way{"table", CrcT10DifTable},
                                         Way{"carryless", CrcT10DifCarryless()}),
                         [](const testing::TestParamInfo<Way>& info) { return info.param.name; });

}  // namespace
