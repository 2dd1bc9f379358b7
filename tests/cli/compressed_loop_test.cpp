// Compressed images and real devices: a disk restored from a .zst and from a .gz that does not
// say how large its image is, and a .zst backup on a file system that fills up.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cli_fixture.h"
#include "compressed/standard_tools.h"
#include "support/image_files.h"
#include "support/loop_device.h"
#include "support/scoped_device_map.h"
#include "support/scoped_tmpfs.h"
#include "support/temp_dir.h"

using namespace varnel;

namespace {

using namespace cli_test;

constexpr std::int64_t kMiB = 1 << 20;

class CompressedToDisk : public testing::Test {
  protected:
    void SetUp() override {
        if (!LoopDevice::Available()) {
            GTEST_SKIP() << LoopDevice::WhyUnavailable();
        }
        if (!HaveTools({"zstd", "gzip"})) {
            GTEST_SKIP() << "zstd or gzip is missing (scripts/deps installs them)";
        }
        LoopDeviceOptions options;
        options.sizeBytes = 2 * kMiB;
        loop.emplace(options);
        map.emplace(DisksOnly({loop->Node()}));
        // What the disk held before: a restore writes every byte of the image, zeros too.
        const CommandRun filled = RunImage(
            {"--force", folder.WriteFile("old.img", Pattern(2 * kMiB, 3)), "PhysicalDrive0"});
        ASSERT_EQ(filled.status, kExitComplete) << filled.err;
    }

    std::optional<LoopDevice> loop;
    std::optional<ScopedDeviceMap> map;
    TempDir folder;
};

TEST_F(CompressedToDisk, AZstdImageIsRestoredByteForByte) {
    const std::string image = Pattern(kMiB) + std::string(kMiB, '\0');
    const std::string in = folder.WriteFile("disk.zst", ToolOutput({"zstd", "-q", "-c"}, image));

    const CommandRun run = RunImage({"--force", "--verify", in, "PhysicalDrive0"});

    EXPECT_EQ(run.status, kExitComplete) << run.err;
    EXPECT_EQ(run.out, "Disk image complete!\nVerified.\n");
    EXPECT_TRUE(SameBytes(ReadWholeFile(loop->Node()), image));
}

// A gzip image states no size: the disk's end is found when a write meets it, and the copy
// fails there, naming the byte; one that fits is complete.
TEST_F(CompressedToDisk, AGzipImageLargerThanTheDiskFailsWhereTheDiskEnds) {
    const std::string image = Pattern(3 * kMiB, 5);
    const std::string in = folder.WriteFile("disk.gz", ToolOutput({"gzip", "-c"}, image));

    const CommandRun run = RunImage({"--force", in, "PhysicalDrive0"});

    EXPECT_EQ(run.status, kExitFailed);
    EXPECT_EQ(run.err.rfind("Cannot write file \"\\\\.\\PhysicalDrive0\" at byte " +
                                std::to_string(2 * kMiB) + ".",
                            0),
              0u)
        << run.err;
    EXPECT_EQ(run.out.find("complete"), std::string::npos) << run.out;
    EXPECT_TRUE(SameBytes(ReadWholeFile(loop->Node()), image.substr(0, 2 * kMiB)));

    const std::string fits = image.substr(0, 2 * kMiB);
    const CommandRun whole =
        RunImage({"--force", folder.WriteFile("fits.gz", ToolOutput({"gzip", "-c"}, fits)),
                  "PhysicalDrive0"});
    EXPECT_EQ(whole.status, kExitComplete) << whole.err;
    EXPECT_TRUE(SameBytes(ReadWholeFile(loop->Node()), fits));
}

// A .zst backup onto a file system that fills up fails with the write's error; once there is
// room, the same command with its map ends with the whole image.
TEST(CompressedBackup, AFullFileSystemIsGoneOnWithFromTheMap) {
    if (!ScopedTmpfs::Available()) {
        GTEST_SKIP() << ScopedTmpfs::WhyUnavailable();
    }
    if (!HaveTools({"zstd"})) {
        GTEST_SKIP() << "zstd is missing (scripts/deps installs it)";
    }
    const TempDir folder;
    const std::string image = Pattern(12 * kMiB);  // random: it does not compress
    const std::string in = folder.WriteFile("in.img", image);
    ScopedTmpfs disk(6 * kMiB);
    const std::string out = disk.File("out.zst");
    const std::vector<std::string> args = {"-q", "-m", folder.File("copy.map"), in, out};

    const CommandRun full = RunImage(args);
    ASSERT_EQ(full.status, kExitFailed) << full.out;
    EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;

    disk.Resize(32 * kMiB);
    const CommandRun resumed = RunImage(args);
    EXPECT_EQ(resumed.status, kExitComplete) << resumed.err;
    EXPECT_TRUE(SameBytes(ToolOutput({"zstd", "-q", "-d", "-c"}, ReadWholeFile(out)), image));
}

}  // namespace
