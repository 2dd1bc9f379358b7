// One image to loop devices and a file at once, with one disk that goes wrong: its writes fail
// half-way, or it loses writes that only a verify finds. That disk is reported with its name
// and byte and dropped; the others get the whole image and their own verify and hash.
#include <gtest/gtest.h>

#include <functional>

#include "cli_fixture.h"
#include "engine/format.h"
#include "support/bad_sector_disk.h"
#include "support/image_files.h"
#include "support/loop_device.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

using namespace varnel;

namespace {

using namespace cli_test;

constexpr std::int64_t kMiB = 1 << 20;

struct BadTargetCase {
    const char* name;
    std::function<void(BadSectorDisk&)> spoil;
    std::string result;  // what follows "failed. " on its line; %s is its node
};

void PrintTo(const BadTargetCase& c, std::ostream* os) {
    *os << c.name;
}

class BadTargetAmongOthers : public testing::TestWithParam<BadTargetCase> {};

TEST_P(BadTargetAmongOthers, IsDroppedAndTheOthersComplete) {
    SKIP_WITHOUT_BAD_SECTOR_DISK();
    const BadTargetCase& c = GetParam();
    const std::string source = Pattern(4 * kMiB, 9);
    LoopDeviceOptions options;
    options.sizeBytes = 4 * kMiB;
    const LoopDevice first(options);
    BadSectorDisk bad(std::string(4 * kMiB, '\0'));
    c.spoil(bad);
    const LoopDevice second(options);
    const std::string in = bad.Folder().WriteFile("in.img", source);
    const std::string file = bad.Folder().File("out.img");

    const auto run = RunImage(
        {"--force", "--verify", "--hash", in, first.Node(), bad.Node(), second.Node(), file});

    EXPECT_EQ(run.status, kExitFailed) << run.err;
    const std::string sum =
        RunCommand({"sha256sum", in}).output.substr(0, 64);  // the image is the source
    const std::string failed =
        "\"" + bad.Node() + "\": failed. " + Format(c.result.c_str(), bad.Node().c_str()) + "\n";
    EXPECT_EQ(run.out, "Disk image complete!\n" + sum + "  " + first.Node() + "\n" + sum + "  " +
                           second.Node() + "\n" + sum + "  " + file + "\n\"" + first.Node() +
                           "\": complete. Verified.\n" + failed + "\"" + second.Node() +
                           "\": complete. Verified.\n\"" + file + "\": complete. Verified.\n");
    for (const std::string& target : {first.Node(), second.Node(), file}) {
        EXPECT_TRUE(SameBytes(ReadWholeFile(target), source)) << target;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Disks, BadTargetAmongOthers,
    testing::Values(BadTargetCase{"WritesFailHalfWay",
                                  [](BadSectorDisk& disk) {
                                      disk.SetUnwritable({{2 * kMiB, 512}});
                                  },
                                  "Cannot write file \"%s\" at byte 2097152. Input/output error"},
                    BadTargetCase{
                        "WritesAreLost",
                        [](BadSectorDisk& disk) {
                            disk.SetDiscardedWrites({{1000 * 512 + 100, 3 * 512}});
                        },
                        "Verify failed: 4 sectors differ, the first at target byte 512000."}));

// Three disks and a file from one source, each verified and hashed on its own: each holds the
// source byte for byte.
TEST(SeveralDisks, EachGetsTheWholeImage) {
    if (!LoopDevice::Available()) {
        GTEST_SKIP() << LoopDevice::WhyUnavailable();
    }
    const TempDir folder;
    const std::string source = Pattern(4 * kMiB, 5);
    const std::string in = folder.WriteFile("in.img", source);
    LoopDeviceOptions options;
    options.sizeBytes = 4 * kMiB;
    const LoopDevice disks[] = {LoopDevice(options), LoopDevice(options), LoopDevice(options)};
    const std::vector<std::string> targets{disks[0].Node(), disks[1].Node(), disks[2].Node(),
                                           folder.File("out.img")};

    const auto run = RunImage(
        {"--force", "--verify", "--hash", in, targets[0], targets[1], targets[2], targets[3]});

    ASSERT_EQ(run.status, kExitComplete) << run.err;
    const std::string sum = RunCommand({"sha256sum", in}).output.substr(0, 64);
    std::string expected = "Disk image complete!\n";
    for (const std::string& target : targets) {
        expected += sum + "  " + target + "\n";
    }
    for (const std::string& target : targets) {
        expected += "\"" + target + "\": complete. Verified.\n";
    }
    EXPECT_EQ(run.out, expected);
    for (const std::string& target : targets) {
        EXPECT_TRUE(SameBytes(ReadWholeFile(target), source)) << target;
    }
}

// When every target fails, the job says so for each, and nothing is complete.
TEST(EveryTargetBad, IsReportedOneByOne) {
    SKIP_WITHOUT_BAD_SECTOR_DISK();
    BadSectorDisk first(std::string(4 * kMiB, '\0'));
    BadSectorDisk second(std::string(4 * kMiB, '\0'));
    first.SetUnwritable({{kMiB, 512}});
    second.SetUnwritable({{3 * kMiB, 512}});
    const std::string in = first.Folder().WriteFile("in.img", Pattern(4 * kMiB, 9));

    const auto run = RunImage({"--force", in, first.Node(), second.Node()});

    EXPECT_EQ(run.status, kExitFailed) << run.err;
    EXPECT_EQ(run.out, Format("\"%s\": failed. Cannot write file \"%s\" at byte 1048576. "
                              "Input/output error\n\"%s\": failed. Cannot write file \"%s\" at "
                              "byte 3145728. Input/output error\n",
                              first.Node().c_str(), first.Node().c_str(), second.Node().c_str(),
                              second.Node().c_str()));
}

}  // namespace
