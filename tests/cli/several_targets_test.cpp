// One image to several targets in one command: each gets the image (its own part of it, when it
// is a smaller disk fitted to it), its own verify and hash line, and a line of its own at the
// end; what would go wrong for one is refused before anything is written.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_fixture.h"
#include "engine/format.h"
#include "platform/winapi.h"
#include "support/image_files.h"
#include "support/partitioned_image.h"
#include "support/scoped_device_map.h"
#include "support/temp_dir.h"

using namespace varnel;

namespace {

using namespace cli_test;

constexpr std::size_t kChunk = 262144;

std::string Line(const std::string& target, const std::string& result) {
    return "\"" + win::GetFullPathNameA(target) + "\": " + result + "\n";
}

TEST(SeveralTargets, EachFileGetsTheImageItsVerifyAndItsHash) {
    const TempDir folder;
    const std::string source = Pattern(4 * kChunk + 100);
    const std::string in = folder.WriteFile("in.img", source);
    const std::vector<std::string> targets{folder.File("a.img"), folder.File("b.img"),
                                           folder.File("c.img")};

    const auto run = RunImage({"--verify", "--hash", in, targets[0], targets[1], targets[2]});

    ASSERT_EQ(run.status, kExitComplete) << run.err;
    const std::string completion =
        "Disk image complete!\nThe last 100 bytes of the source, less than a sector, were not "
        "copied.\n";
    ASSERT_EQ(run.out.substr(0, completion.size()), completion);
    const std::string hash = run.out.substr(completion.size(), 64);
    std::string expected = completion;
    for (const std::string& target : targets) {
        expected += hash + "  " + target + "\n";
    }
    for (const std::string& target : targets) {
        expected += Line(target, "complete. Verified.");
    }
    EXPECT_EQ(run.out, expected);
    for (const std::string& target : targets) {
        EXPECT_TRUE(SameBytes(ReadWholeFile(target), source.substr(0, 4 * kChunk)));
    }
}

// A compressed file among the targets is closed as a whole file (its last frame and index) and
// read back decoded; its hash line is the file's, with the image's after it.
TEST(SeveralTargets, ACompressedTargetIsFinishedAndVerified) {
    const TempDir folder;
    const std::string source = Pattern(4 * kChunk);
    const std::string in = folder.WriteFile("in.img", source);
    const std::string raw = folder.File("a.img");
    const std::string packed = folder.File("b.zst");

    const auto run = RunImage({"--verify", "--hash", in, raw, packed});

    ASSERT_EQ(run.status, kExitComplete) << run.err << run.out;
    const std::string completion = "Disk image complete!\n";
    ASSERT_EQ(run.out.substr(0, completion.size()), completion);
    const std::string hash = run.out.substr(completion.size(), 64);
    const std::string packedLine = run.out.substr(completion.size() + 64 + 2 + raw.size() + 1);
    EXPECT_EQ(packedLine.substr(64), "  " + packed + "\n# image inside: " + hash + "\n" +
                                         Line(raw, "complete. Verified.") +
                                         Line(packed, "complete. Verified."));
    EXPECT_TRUE(SameBytes(ReadWholeFile(raw), source));
    EXPECT_EQ(ReadWholeFile(packed).substr(0, 4), "\x28\xb5\x2f\xfd");  // a zstd frame
}

// A disk a little smaller than the image gets the image without its unused end, the others the
// whole image, in one copy.
TEST(SeveralTargets, EachDiskIsFittedOnItsOwn) {
    const TempDir folder;
    const std::string image = MbrImage(8 * kChunk, {{2048, 1024}});
    const std::string in = folder.WriteFile("in.img", image);
    const std::string small = folder.WriteFile("disk0", Pattern(7 * kChunk, 2));
    const std::string large = folder.WriteFile("disk1", Pattern(9 * kChunk, 3));
    const std::string file = folder.File("out.img");
    const ScopedDeviceMap devices(DisksOnly({small, large}));

    const auto run =
        RunImage({"--fit", "--force", "--verify", in, "PhysicalDrive0", "PhysicalDrive1", file});

    ASSERT_EQ(run.status, kExitComplete) << run.err;
    EXPECT_NE(run.err.find("Target \"\\\\.\\PhysicalDrive0\" holds 1.7 MB (1835008 bytes), less "
                           "than the image's 2.0 MB"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "Disk image complete!\n" +
                           Line("\\\\.\\PhysicalDrive0",
                                "complete. The last 262144 bytes of the image, which are unused, "
                                "were left out: the target is smaller. Verified.") +
                           Line("\\\\.\\PhysicalDrive1", "complete. Verified.") +
                           Line(file, "complete. Verified."));
    EXPECT_TRUE(SameBytes(ReadWholeFile(small), image.substr(0, 7 * kChunk)));
    EXPECT_TRUE(SameBytes(ReadWholeFile(large), image + Pattern(9 * kChunk, 3).substr(8 * kChunk)));
    EXPECT_TRUE(SameBytes(ReadWholeFile(file), image));
}

struct RefusalCase {
    const char* name;
    // "@in" (larger than the disk), "@small", "@out", "@other" stand for files of the test.
    std::vector<std::string> args;
    std::string error;  // the end of stderr
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class SeveralTargetsRefused : public testing::TestWithParam<RefusalCase> {};

// Refused before anything is written: the disks keep their bytes, and with a map or a report not
// even the file targets are made.
TEST_P(SeveralTargetsRefused, WritesNothing) {
    const RefusalCase& c = GetParam();
    const TempDir folder;
    const std::string disk = folder.WriteFile("disk0", Pattern(2 * kChunk, 2));
    const ScopedDeviceMap devices(DisksOnly({disk}));
    std::vector<std::string> args = c.args;
    for (std::string& arg : args) {
        arg = arg == "@in"      ? folder.WriteFile("in.img", Pattern(4 * kChunk))
              : arg == "@small" ? folder.WriteFile("small.img", Pattern(kChunk))
              : arg == "@out"   ? folder.File("out.img")
              : arg == "@other" ? folder.File("other.img")
                                : arg;
    }

    const auto run = RunImage(args);

    EXPECT_EQ(run.status, kExitFailed);
    EXPECT_EQ(run.out, "");
    ASSERT_GE(run.err.size(), c.error.size()) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - c.error.size()), c.error) << run.err;
    EXPECT_TRUE(SameBytes(ReadWholeFile(disk), Pattern(2 * kChunk, 2)));
    if (c.error.find("map") != std::string::npos || c.error.find("report") != std::string::npos) {
        EXPECT_FALSE(std::filesystem::exists(folder.File("out.img")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, SeveralTargetsRefused,
    testing::Values(
        RefusalCase{"Map",
                    {"-m", "copy.map", "@in", "@out", "@other"},
                    "\" would record a copy to one: copy to each target on its own to keep a "
                    "map.\n"},
        RefusalCase{"Report",
                    {"--report", "job.txt", "@in", "@out", "@other"},
                    "\" would report a copy to one: copy to each target on its own to have a "
                    "report.\n"},
        RefusalCase{"NamedTwice",
                    {"--force", "@in", "PhysicalDrive0", "@out", "\\\\.\\PhysicalDrive0"},
                    "\"\\\\.\\PhysicalDrive0\" is named twice as a target (also as "
                    "\"\\\\.\\PhysicalDrive0\"); name it once.\n"},
        RefusalCase{"OneTooSmall",
                    {"--force", "@in", "@out", "PhysicalDrive0"},
                    "the target holds 524288 bytes; the image holds data past the "
                    "target's end, first at image byte 524288\n"},
        RefusalCase{"OneWithoutForce",
                    {"@small", "@out", "PhysicalDrive0"},
                    "\"\\\\.\\PhysicalDrive0\" is a disk, a volume or a device and is not "
                    "overwritten without --force.\n"}));

#ifndef _WIN32
// A stop signal ends the copy for every target: each says how far it came.
TEST(SeveralTargets, StopEndsAll) {
    const ScopedTestHandler testHandler(SIGINT);
    const TempDir folder;
    const std::string source = Pattern(4 * kChunk);
    const std::string in = folder.WriteFile("in.img", source);
    const std::vector<std::string> targets{folder.File("a.img"), folder.File("b.img")};

    const auto run = RunImage({in, targets[0], targets[1]}, SignalAfterFirstChunk(SIGINT));

    EXPECT_EQ(run.status, kExitStopped);
    EXPECT_EQ(run.out, "");
    for (const std::string& target : targets) {
        EXPECT_NE(
            run.err.find(Line(target, "stopped at source byte 262144; 262144 bytes were written.")),
            std::string::npos)
            << run.err;
        EXPECT_TRUE(SameBytes(ReadWholeFile(target), source.substr(0, kChunk)));
    }
}
#endif

}  // namespace
