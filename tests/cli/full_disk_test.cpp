// A target file system that fills up during a copy with a map: the copy fails with the write's
// error, and once there is room again the copy that goes on from the map ends with the whole
// image, never with one that is short.
#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "support/image_files.h"
#include "support/scoped_tmpfs.h"
#include "support/temp_dir.h"

using namespace varnel;

namespace {

using namespace cli_test;

constexpr std::size_t kMiB = 1 << 20;

TEST(FullDisk, TheMapNeverClaimsWhatTheFullDiskDidNotTake) {
    if (!ScopedTmpfs::Available()) {
        GTEST_SKIP() << ScopedTmpfs::WhyUnavailable();
    }
    // Data that fills the file system, then zeros left as holes in the image: the file takes
    // the image's length only with the write of its last sector, which finds no room.
    const std::string source = Pattern(kMiB) + std::string(6 * kMiB, '\0');
    const TempDir folder;
    const std::string in = folder.WriteFile("in.img", source);
    ScopedTmpfs disk(kMiB);
    const std::string out = disk.File("out.img");
    const std::string map = folder.File("copy.map");

    const auto full = RunImage({"-q", "-m", map, in, out});
    ASSERT_EQ(full.status, kExitFailed) << full.out;
    EXPECT_NE(full.err.find("Cannot write file"), std::string::npos) << full.err;
    EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;

    disk.Resize(16 * kMiB);
    const auto resumed = RunImage({"-q", "-m", map, in, out});
    EXPECT_EQ(resumed.status, kExitComplete) << resumed.err;
    EXPECT_TRUE(SameBytes(ReadWholeFile(out), source));
}

}  // namespace
