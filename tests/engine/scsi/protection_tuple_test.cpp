// The protection tuple of 520-byte sectors made by a generator, their guards computed by the
// bitwise reference.
#include "engine/endpoints/scsi/protection_tuple.h"

#include <gtest/gtest.h>

#include <random>

#include "bytes.h"
#include "crc_reference.h"

using namespace varnel;

namespace {

// A sector of random data with the tuple (guard + guardError, applicationTag, referenceTag).
Bytes Sector(unsigned seed, std::uint16_t guardError, std::uint16_t applicationTag,
             std::uint32_t referenceTag) {
    // The seed fixes the data bytes, so each test sees the same sector on every run.
    std::mt19937 random(seed);
    Bytes sector(kProtectedSectorBytes);
    for (std::size_t i = 0; i < kProtectedDataBytes; ++i) {
        sector[i] = static_cast<std::uint8_t>(random());
    }
    // guardError is XORed into the correct CRC, so 0 gives a good guard and any set bit flips that
    // bit of the stored guard.
    const std::uint16_t guard = static_cast<std::uint16_t>(
        ReferenceCrcT10Dif({sector.data(), kProtectedDataBytes}) ^ guardError);
    // The 8-byte tuple is big-endian: a 2-byte guard, a 2-byte application tag, then a 4-byte
    // reference tag.
    const std::uint8_t tuple[] = {static_cast<std::uint8_t>(guard >> 8),
                                  static_cast<std::uint8_t>(guard),
                                  static_cast<std::uint8_t>(applicationTag >> 8),
                                  static_cast<std::uint8_t>(applicationTag),
                                  static_cast<std::uint8_t>(referenceTag >> 24),
                                  static_cast<std::uint8_t>(referenceTag >> 16),
                                  static_cast<std::uint8_t>(referenceTag >> 8),
                                  static_cast<std::uint8_t>(referenceTag)};
    // The tuple goes right after the data bytes, at offset kProtectedDataBytes.
    std::copy(std::begin(tuple), std::end(tuple), sector.begin() + kProtectedDataBytes);
    return sector;
}

ProtectedSector View(const Bytes& sector) {
    return ProtectedSector(sector.data(), kProtectedSectorBytes);
}

// The fields must come back big-endian: 0x1234 is written as bytes 12 34.
TEST(ProtectionTuple, Fields) {
    const Bytes sector = Sector(7, 0, 0x1234, 0x89ABCDEF);
    const ProtectionTuple tuple = ReadProtectionTuple(View(sector));
    EXPECT_EQ(tuple.guard, ReferenceCrcT10Dif({sector.data(), kProtectedDataBytes}));
    EXPECT_EQ(tuple.applicationTag, 0x1234);
    EXPECT_EQ(tuple.referenceTag, 0x89ABCDEFu);
}

// The cases expect an application tag of 0xFFFF to turn off the guard check, good guard or bad.
// 0xFFFE is still checked. A wrong lowest or highest guard bit is caught.
TEST(ProtectionTuple, GuardCheck) {
    const struct {
        const char* name;
        std::uint16_t guardError;
        std::uint16_t applicationTag;
        GuardCheck check;
    } cases[] = {
        {"good guard", 0, 0x0000, GuardCheck::kMatch},
        {"good guard, tag FFFE", 0, 0xFFFE, GuardCheck::kMatch},
        {"lowest guard bit wrong", 0x0001, 0x0000, GuardCheck::kMismatch},
        {"highest guard bit wrong", 0x8000, 0x0001, GuardCheck::kMismatch},
        {"bad guard, not to be checked", 0x0100, 0xFFFF, GuardCheck::kUnchecked},
        {"good guard, not to be checked", 0, 0xFFFF, GuardCheck::kUnchecked},
    };
    for (unsigned seed = 0; seed < 8; ++seed) {
        for (const auto& c : cases) {
            // The reference tag is set to the seed, so the result must not depend on it.
            const Bytes sector = Sector(seed, c.guardError, c.applicationTag, seed);
            EXPECT_EQ(CheckGuard(View(sector)), c.check) << c.name << ", sector " << seed;
        }
    }
}

TEST(ProtectionTuple, ADataByteChangedFailsTheGuard) {
    Bytes sector = Sector(3, 0, 0, 0);
    for (const std::size_t at : {0, 1, 255, 511}) {
        Bytes changed = sector;
        // Flipping one data bit after the guard was computed must make the guard fail, at each
        // chosen position.
        changed[at] ^= 0x40;
        EXPECT_EQ(CheckGuard(View(changed)), GuardCheck::kMismatch) << at;
    }
}

}  // namespace
