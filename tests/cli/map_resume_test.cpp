// --map: a copy stopped by Ctrl+C goes on where it ended when the same command runs again.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "cli_fixture.h"
#include "support/image_files.h"
#include "support/temp_dir.h"

using namespace varnel;

namespace {

using namespace cli_test;

// One chunk is 512 sectors of 520 bytes, the sector size the first test names with -s 520, so 5 *
// kChunk is a whole number of such sectors: 2560 of them.
constexpr std::size_t kChunk = 512 * 520;

// Runs the command and sends Ctrl+C after its first chunk.
CommandRun RunInterrupted(const std::vector<std::string>& args) {
    // The handler is held for the whole RunImage call, so the SIGINT that SignalAfterFirstChunk
    // sends arrives while it is in place.
    const ScopedTestHandler testHandler(SIGINT);
    return RunImage(args, SignalAfterFirstChunk(SIGINT));
}

TEST(MapResume, AStoppedCopyRunAgainEndsWithTheWholeImage) {
    const TempDir folder;
    // 5 * kChunk + 77 bytes is 2560 whole 520-byte sectors plus 77 bytes, and those 77 bytes are
    // the tail the second run's message reports as not copied.
    const std::string source = Pattern(5 * kChunk + 77);
    const std::string in = folder.WriteFile("in.img", source);
    const std::string out = folder.File("out.img");
    const std::string map = folder.File("copy.map");
    // Both runs take this same list, because the second run goes on from the map only when it is
    // given the same command.
    const std::vector<std::string> args = {"-s", "520", "-o", "1040", "--map", map, in, out};

    const auto first = RunInterrupted(args);
    ASSERT_EQ(first.status, kExitStopped) << first.err;
    ASSERT_TRUE(std::filesystem::exists(map));
    // A target shorter than the full image shows the first run really stopped partway.
    EXPECT_LT(ReadWholeFile(out).size(), ExpectedTarget(source, 1040, 520, "").size());

    // No signal this time, so the run reads the map and finishes the copy.
    const auto second = RunImage(args);
    EXPECT_EQ(second.status, kExitComplete) << second.err;
    EXPECT_EQ(second.out,
              "Disk image complete!\nThe last 77 bytes of the source, less than a sector, were not "
              "copied.\n");
    // Comparing the whole target checks that the resumed part joins the part written before the
    // stop.
    EXPECT_TRUE(SameBytes(ReadWholeFile(out), ExpectedTarget(source, 1040, 520, "")));
}

TEST(MapResume, AMapOfAnotherSourceIsRefusedAndTheTargetKept) {
    const TempDir folder;
    const std::string in = folder.WriteFile("in.img", Pattern(5 * kChunk));
    const std::string other = folder.WriteFile("other.img", Pattern(5 * kChunk, 9));
    const std::string out = folder.File("out.img");
    const std::string map = folder.File("copy.map");
    // This leaves a map whose recorded source is in.
    ASSERT_EQ(RunInterrupted({"--map", map, in, out}).status, kExitStopped);
    const std::string kept = ReadWholeFile(out);

    // Same map and target, but a different source of the same length.
    const auto run = RunImage({"--map", map, other, out});

    EXPECT_EQ(run.status, kExitFailed);
    EXPECT_NE(run.err.find("belongs to another copy: its source is " + in + ", not " + other),
              std::string::npos)
        << run.err;
    // The refused run must not have written to the target at all.
    EXPECT_EQ(ReadWholeFile(out), kept);
}

}  // namespace

namespace {

// With "-" the image streams to standard output and cannot be resumed, so asking for a map fails
// with nothing on stdout and no map file created.
TEST(MapResume, AStreamedTargetKeepsNoMap) {
    const TempDir folder;
    const std::string in = folder.WriteFile("in.img", Pattern(4096));
    const std::string map = folder.File("copy.map");
    const auto run = cli_test::RunImage({"--map", map, in, "-"});
    EXPECT_EQ(run.status, kExitFailed);
    EXPECT_NE(run.err.find("cannot go on later, so it keeps no map"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(map));
}

}  // namespace
