// Sense data in the fixed and the descriptor format, whole, cut short, and of other formats.
#include "engine/endpoints/scsi/sense_data.h"

#include <gtest/gtest.h>

#include "bytes.h"

using namespace varnel;

namespace {

// Shorthand for "no value" in the expected information and failing-block fields.
constexpr std::optional<std::uint64_t> kNone;

// The expected decoding. failingBlock is compared with FailingBlock(), not with a stored field.
struct Decoded {
    bool present;
    bool deferred;
    SenseKey key;
    std::uint8_t asc;
    std::uint8_t ascq;
    std::optional<std::uint64_t> information;
    std::optional<std::uint64_t> failingBlock;
};

// The result expected whenever the bytes are not sense data of a known format.
const Decoded kAbsent = {false, false, SenseKey::kNoSense, 0, 0, kNone, kNone};

// 0xF0 is 0x70 with the VALID bit set, so bytes 3–6, 0x000003E8 = 1000, are the information.
// Without that bit the same bytes are ignored. When the deferred flag is set (0xF1), the
// information is kept but FailingBlock gives nothing. In key byte 0xE6, only the low nibble, 6, is
// the key. An additional length of 4 ends the data at byte 11, so ASC/ASCQ stay 0. In descriptor
// format, an information descriptor (type 00, length 0x0A, 0x80 valid) gives the 8 bytes at its
// offset 4, e.g. 0x100000000. A descriptor of another type is skipped, and a descriptor cut off by
// the own length or running past the end yields no information.
TEST(SenseData, Decode) {
    const struct {
        const char* name;
        Bytes sense;
        Decoded decoded;
    } cases[] = {
        {"fixed, medium error at block 1000",
         {0xF0, 0, 0x03, 0x00, 0x00, 0x03, 0xE8, 0x0A, 0, 0, 0, 0, 0x11, 0x00, 0, 0, 0, 0},
         {true, false, SenseKey::kMediumError, 0x11, 0x00, 1000, 1000}},
        {"fixed, information not valid",
         {0x70, 0, 0x02, 0x00, 0x00, 0x03, 0xE8, 0x0A, 0, 0, 0, 0, 0x3A, 0x00, 0, 0, 0, 0},
         {true, false, SenseKey::kNotReady, 0x3A, 0x00, kNone, kNone}},
        {"fixed, deferred",
         {0xF1, 0, 0x04, 0x12, 0x34, 0x56, 0x78, 0x0A, 0, 0, 0, 0, 0x44, 0x00, 0, 0, 0, 0},
         {true, true, SenseKey::kHardwareError, 0x44, 0x00, 0x12345678, kNone}},
        {"fixed, flag bits beside the key",
         {0x70, 0, 0xE6, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x29, 0x02, 0, 0, 0, 0},
         {true, false, SenseKey::kUnitAttention, 0x29, 0x02, kNone, kNone}},
        {"fixed, only the header",
         {0xF0, 0, 0x03, 0, 0, 0x01, 0x00, 0x0A},
         {true, false, SenseKey::kMediumError, 0, 0, 256, 256}},
        {"fixed, own length ends before the ASC",
         {0x70, 0, 0x05, 0, 0, 0, 0, 0x04, 0, 0, 0, 0, 0x24, 0x00, 0, 0, 0, 0},
         {true, false, SenseKey::kIllegalRequest, 0, 0, kNone, kNone}},
        {"descriptor, medium error with information",
         {0x72, 0x03, 0x11, 0x00, 0,    0,    0,    0x0C, 0x00, 0x0A,
          0x80, 0,    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00},
         {true, false, SenseKey::kMediumError, 0x11, 0x00, 0x100000000, 0x100000000}},
        {"descriptor, information after another descriptor",
         {0x72, 0x04, 0x11, 0x04, 0,    0, 0, 0x14, 0x02, 0x06, 0, 0, 0x80, 0,
          0,    0,    0x00, 0x0A, 0x80, 0, 0, 0,    0,    0,    0, 0, 0x03, 0xE9},
         {true, false, SenseKey::kHardwareError, 0x11, 0x04, 1001, 1001}},
        {"descriptor, information not valid",
         {0x72, 0x03, 0x11, 0x00, 0, 0, 0, 0x0C, 0x00, 0x0A, 0x00, 0, 0, 0, 0, 0, 0, 0, 0x03, 0xE8},
         {true, false, SenseKey::kMediumError, 0x11, 0x00, kNone, kNone}},
        {"descriptor, information cut off by the own length",
         {0x72, 0x03, 0x11, 0x00, 0, 0, 0, 0x08, 0x00, 0x0A, 0x80, 0, 0, 0, 0, 0, 0, 0, 0x03, 0xE8},
         {true, false, SenseKey::kMediumError, 0x11, 0x00, kNone, kNone}},
        {"descriptor, deferred",
         {0x73, 0x0B, 0x47, 0x00, 0, 0, 0, 0},
         {true, true, SenseKey::kAbortedCommand, 0x47, 0x00, kNone, kNone}},
        {"descriptor, a descriptor length past the end",
         {0x72, 0x02, 0x04, 0x01, 0, 0, 0, 0x06, 0x05, 0xFF, 0, 0, 0, 0},
         {true, false, SenseKey::kNotReady, 0x04, 0x01, kNone, kNone}},
        {"empty", {}, kAbsent},
        {"vendor-specific format", {0x7F, 0x03, 0x11, 0x00, 0, 0, 0, 0}, kAbsent},
        {"no response code", Bytes(18, 0), kAbsent},
    };
    for (const auto& c : cases) {
        const SenseData sense = DecodeSense(c.sense);
        EXPECT_EQ(sense.present, c.decoded.present) << c.name;
        EXPECT_EQ(sense.deferred, c.decoded.deferred) << c.name;
        EXPECT_EQ(sense.key, c.decoded.key) << c.name;
        EXPECT_EQ(sense.asc, c.decoded.asc) << c.name;
        EXPECT_EQ(sense.ascq, c.decoded.ascq) << c.name;
        EXPECT_EQ(sense.information, c.decoded.information) << c.name;
        // FailingBlock is checked separately because it can be empty while information has a
        // value, as in the deferred case.
        EXPECT_EQ(sense.FailingBlock(), c.decoded.failingBlock) << c.name;
    }
}

}  // namespace
