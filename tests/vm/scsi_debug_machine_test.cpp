// The virtual machine end to end, with busybox's own tools only: a pattern written to the
// scsi_debug disk reads back with the same SHA-256, and reads of the medium-error blocks fail
// with the block layer's medium error while the blocks beside them read.
#include "support/vm/scsi_debug_machine.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>

#include "guest_output.h"

using namespace varnel;

namespace {

struct MachineRow {
    const char* name;
    ScsiDebugDisk disk;
};

class ScsiDebugMachineTest : public testing::TestWithParam<MachineRow> {
  protected:
    void SetUp() override {
        if (const std::string why = ScsiDebugMachine::WhyUnavailable(); !why.empty()) {
            GTEST_SKIP() << why;
        }
    }
};

// Writes the disk full of random bytes and prints, for the disk's block size B:
//   "block B", "bytes N" (the disk's size), "same-before yes|no" and "same-after yes|no"
//   (the disk's blocks before and after the bad ones read back as written), and for the
//   blocks on both edges of the bad ones "readN ok" or "readN failed: dd's message".
// Ranges are read in large transfers: under TCG every read costs milliseconds.
std::string Script(const ScsiDebugDisk& disk) {
    const std::int64_t first = disk.mediumErrorStart;
    const std::int64_t after = first + disk.mediumErrorCount;
    return "B=$(cat /sys/block/sda/queue/logical_block_size)\n"
           "echo block $B\n"
           "echo bytes $(($(cat /sys/block/sda/size) * 512))\n"
           "dd if=/dev/urandom of=pattern bs=1M count=" +
           std::to_string(disk.sizeMegabytes) +
           " 2>/dev/null\n"
           "dd if=pattern of=/dev/sda bs=1M oflag=direct 2>/dev/null || echo write failed\n"
           "check() { [ \"$2\" = \"$3\" ] && echo $1 yes || echo $1 no; }\n"
           "before=$((" +
           std::to_string(first) +
           " * B))\n"
           "check same-before \"$(dd if=/dev/sda bs=$before count=1 iflag=direct 2>/dev/null "
           "| sha256sum)\" \"$(head -c $before pattern | sha256sum)\"\n"
           "after=$((" +
           std::to_string(after) +
           " * B))\n"
           "check same-after \"$(dd if=/dev/sda bs=1M skip=$after iflag=direct,skip_bytes "
           "2>/dev/null | sha256sum)\" \"$(tail -c +$((after + 1)) pattern | sha256sum)\"\n"
           "for n in " +
           std::to_string(first - 1) + " " + std::to_string(first) + " " +
           std::to_string(after - 1) + " " + std::to_string(after) +
           "; do\n"
           "    if e=$(dd if=/dev/sda of=/dev/null bs=$B skip=$n count=1 iflag=direct 2>&1); then\n"
           "        echo read$n ok\n"
           "    else\n"
           "        echo read$n failed: $(echo \"$e\" | head -n 1)\n"
           "    fi\n"
           "done\n";
}

TEST_P(ScsiDebugMachineTest, WrittenPatternReadsBackAndBadBlocksFail) {
    const ScsiDebugDisk& disk = GetParam().disk;
    ScsiDebugMachine machine(disk);
    const GuestRun run = machine.Run(Script(disk));
    ASSERT_TRUE(run.finished) << run.console;
    std::printf("one boot under %s: %.1f s\n", run.accelerator.c_str(), run.seconds);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    auto lines = GuestLines(run.output);
    const std::string first = std::to_string(disk.mediumErrorStart);
    const std::string last = std::to_string(disk.mediumErrorStart + disk.mediumErrorCount - 1);
    const std::string medium = "failed: dd: /dev/sda: No data available";
    EXPECT_EQ(lines["block"], std::to_string(disk.sectorBytes)) << run.output;
    EXPECT_EQ(lines["bytes"], std::to_string(disk.sizeMegabytes << 20)) << run.output;
    EXPECT_EQ(lines["write"], "") << run.output;
    EXPECT_EQ(lines["same-before"], "yes") << run.output;
    EXPECT_EQ(lines["same-after"], "yes") << run.output;
    EXPECT_EQ(lines["read" + std::to_string(disk.mediumErrorStart - 1)], "ok") << run.output;
    EXPECT_EQ(lines["read" + first], medium) << run.output;
    EXPECT_EQ(lines["read" + last], medium) << run.output;
    EXPECT_EQ(lines["read" + std::to_string(disk.mediumErrorStart + disk.mediumErrorCount)], "ok")
        << run.output;
}

INSTANTIATE_TEST_SUITE_P(Disks, ScsiDebugMachineTest,
                         testing::Values(MachineRow{"Sectors512", {512, 16, 1000, 4}},
                                         MachineRow{"Sectors4096", {4096, 16, 100, 2}}),
                         [](const testing::TestParamInfo<MachineRow>& info) {
                             return info.param.name;
                         });

TEST(ScsiDebugMachineTimeout, KillsAMachineThatRunsTooLong) {
    if (const std::string why = ScsiDebugMachine::WhyUnavailable(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    ScsiDebugMachine machine({});
    const GuestRun run = machine.Run("sleep 600\n", std::chrono::seconds(5));
    EXPECT_FALSE(run.finished);
    EXPECT_NE(run.console.find("[killed after 5 s]"), std::string::npos) << run.console;
    // QEMU is gone and reaped: this program has no child left.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

}  // namespace
