// An archive unpacked by busybox's cpio: every file with its bytes and permission bits, and
// the folders above them.
#include "support/vm/cpio_archive.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/run_command.h"
#include "support/temp_dir.h"

using namespace varnel;

namespace {

namespace fs = std::filesystem;

TEST(CpioArchive, UnpacksAsWritten) {
    // The test needs busybox to unpack the archive, so it skips on a host without it.
    if (RunCommand({"busybox", "true"}).exitCode != 0) {
        GTEST_SKIP() << "busybox is not installed (scripts/deps installs busybox-static)";
    }
    // The rows cover a file one byte past 4096, an empty file, bytes including NUL, and three
    // different permission sets.
    const struct {
        std::string path;
        std::string bytes;
        fs::perms permissions;
    } files[] = {
        {"/init", "#!/bin/sh\n", fs::perms(0755)},
        {"/lib/x86_64-linux-gnu/libc.so.6", std::string(4097, '\x7f'), fs::perms(0755)},
        {"/lib/varnel-modules/sg.ko", "abc", fs::perms(0644)},
        {"/lib/varnel-modules/empty", "", fs::perms(0600)},
        {"/a", std::string("\0\1\2", 3), fs::perms(0644)},
    };
    CpioArchive archive;
    archive.AddDirectory("/tmp/deep/folder");
    for (const auto& file : files) {
        archive.AddFile(file.path, file.bytes, static_cast<std::uint32_t>(file.permissions));
    }
    TempDir dir;
    const std::string packed = dir.WriteFile("archive.cpio", archive.Finish());
    const fs::path root = fs::path(dir.Path()) / "root";
    fs::create_directory(root);
    {
        // cpio -i unpacks into the current folder and -d creates the leading folders. The scope
        // puts the old folder back before the checks.
        ScopedCurrentDir inRoot(root.string());
        ASSERT_EQ(RunCommand({"busybox", "cpio", "-i", "-d"}, packed).exitCode, 0);
    }
    EXPECT_TRUE(fs::is_directory(root / "tmp/deep/folder"));
    for (const auto& file : files) {
        // Dropping the leading slash matters because appending an absolute path with / would
        // replace root instead of extending it.
        const fs::path unpacked = root / file.path.substr(1);
        EXPECT_EQ(ReadWholeFile(unpacked.string()), file.bytes) << file.path;
        EXPECT_EQ(fs::status(unpacked).permissions(), file.permissions) << file.path;
    }
}

}  // namespace
