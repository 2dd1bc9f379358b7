// varnel-image in the guest, on the scsi_debug disk: its image must equal the disk's content
// with the medium-error blocks zeroed.
//
// A row gives the disk and varnel-image's options; the source is the disk, /dev/sda, the
// target a file on the guest's tmpfs. Rows with --pass-through read the disk with SCSI commands
// past its driver (SG_IO), the others through the block device.
#include <gtest/gtest.h>

#include <string>

#include "guest_output.h"
#include "support/vm/scsi_debug_machine.h"

using namespace varnel;

namespace {

struct ImageRow {
    const char* name;
    ScsiDebugDisk disk;
    const char* options;  // varnel-image's options before SOURCE and TARGET
};

class GuestImageTest : public testing::TestWithParam<ImageRow> {
  protected:
    void SetUp() override {
        if (const std::string why = ScsiDebugMachine::WhyUnavailable(); !why.empty()) {
            GTEST_SKIP() << why;
        }
    }
};

// Fills the disk with random bytes, makes the expected image (those bytes, the medium-error
// blocks zeroed), runs varnel-image, and prints "status N" (its exit status), "seconds S"
// (how long it took, by the guest's clock), "expected SHA" and "image SHA".
std::string Script(const ImageRow& row) {
    const ScsiDebugDisk& disk = row.disk;
    return "B=$(cat /sys/block/sda/queue/logical_block_size)\n"
           "dd if=/dev/urandom of=expected bs=1M count=" +
           std::to_string(disk.sizeMegabytes) +
           " 2>/dev/null\n"
           "dd if=expected of=/dev/sda bs=1M oflag=direct 2>/dev/null\n"
           "dd if=/dev/zero of=expected bs=$B seek=" +
           std::to_string(disk.mediumErrorStart) +
           " count=" + std::to_string(disk.mediumErrorCount) +
           " conv=notrunc 2>/dev/null\n"
           "start=$(cut -d ' ' -f 1 /proc/uptime)\n"
           "varnel-image -q " +
           row.options +
           " /dev/sda image\n"
           "echo status $?\n"
           "echo seconds $(awk -v start=$start '{ print $1 - start }' /proc/uptime)\n"
           "echo expected $(sha256sum expected | cut -d ' ' -f 1)\n"
           "echo image $(sha256sum image | cut -d ' ' -f 1)\n";
}

TEST_P(GuestImageTest, ImageIsTheDiskWithBadBlocksZeroed) {
    ScsiDebugMachine machine(GetParam().disk, {{VARNEL_IMAGE_PROGRAM, "/bin/varnel-image"}});
    const GuestRun run = machine.Run(Script(GetParam()));
    ASSERT_TRUE(run.finished) << run.console;
    auto lines = GuestLines(run.output);
    std::printf("one boot under %s: %.1f s; varnel-image in the guest: %s s\n",
                run.accelerator.c_str(), run.seconds, lines["seconds"].c_str());
    EXPECT_EQ(lines["status"], "0") << run.output;
    EXPECT_EQ(lines["image"], lines["expected"]) << run.output;
    EXPECT_EQ(lines["expected"].size(), 64u) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Disks, GuestImageTest,
    testing::Values(ImageRow{"BlockDevice512", {512, 16, 1000, 4}, ""},
                    ImageRow{"PassThrough512", {512, 16, 1000, 4}, "--pass-through"},
                    ImageRow{"PassThrough4096", {4096, 16, 100, 2}, "--pass-through"},
                    ImageRow{"PassThroughRetries", {512, 16, 4000, 64}, "--pass-through -r 3"}),
    [](const testing::TestParamInfo<ImageRow>& info) { return info.param.name; });

}  // namespace
