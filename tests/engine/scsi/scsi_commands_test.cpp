// The command blocks, byte for byte: operation code, field offsets and byte order.
#include "engine/endpoints/scsi/scsi_commands.h"

#include <gtest/gtest.h>

#include "bytes.h"

using namespace varnel;

namespace {

// INQUIRY's allocation length sits in bytes 3–4, big-endian: 96 = 0x60 by default, and 260 =
// 0x0104. READ CAPACITY(16) puts 0x10 in byte 1 and 32 in byte 13. READ(10) puts the block address
// in bytes 2–5 and the count in 7–8. READ(16) uses bytes 2–9 and 10–13.
TEST(ScsiCommands, BytesOfEachCommand) {
    const struct {
        const char* name;
        ScsiCommand command;
        Bytes expected;
    } cases[] = {
        {"INQUIRY", InquiryCommand(), {0x12, 0, 0, 0x00, 0x60, 0}},
        {"INQUIRY of 260 bytes", InquiryCommand(260), {0x12, 0, 0, 0x01, 0x04, 0}},
        {"READ CAPACITY(10)", ReadCapacity10Command(), Padded({0x25}, 10)},
        {"READ CAPACITY(16)",
         ReadCapacity16Command(),
         {0x9E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0}},
        {"READ(10)",
         Read10Command(0x12345678, 0xABCD),
         {0x28, 0, 0x12, 0x34, 0x56, 0x78, 0, 0xAB, 0xCD, 0}},
        {"READ(16)",
         Read16Command(0x0123456789ABCDEF, 0x89ABCDEF),
         {0x88, 0, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x89, 0xAB, 0xCD, 0xEF, 0, 0}},
    };
    for (const auto& c : cases) {
        const std::span<const std::uint8_t> view = c.command.View();
        // Comparing whole vectors also checks the command's length, not just its leading bytes.
        EXPECT_EQ(Bytes(view.begin(), view.end()), c.expected) << c.name;
    }
}

}  // namespace
