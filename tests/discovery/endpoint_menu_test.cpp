// The entries of the source and target menus for a replaced device map whose disks and volume
// are files and folders of the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "discovery/endpoint_menu.h"
#include "discovery_fixture.h"
#include "support/scoped_device_map.h"
#include "support/scsi_disk.h"
#ifndef _WIN32
#include "support/device_folders.h"
#include "support/scoped_no_file_override.h"
#include "support/scoped_no_rights.h"
#endif
#include "support/temp_dir.h"

using namespace varnel;

namespace {

using Kind = MenuEntry::Kind;

const std::string kDriveStem = "PhysicalDrive";
const std::string kDevicePrefix = "\\\\.\\";

std::string SparseFile(const TempDir& folder, const std::string& name, std::int64_t bytes) {
    const std::string path = folder.File(name);
    EXPECT_TRUE(discovery_test::MakeFileSystemImage(path, bytes, {}));
    return path;
}

std::vector<std::tuple<Kind, std::string, std::string>> Entries(const std::vector<MenuEntry>& m) {
    std::vector<std::tuple<Kind, std::string, std::string>> entries;
    for (const MenuEntry& entry : m) {
        entries.emplace_back(entry.kind, entry.name, entry.caption);
    }
    return entries;
}

class EndpointMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        map_ = DisksOnly({
            SparseFile(folder_, "disk0", 1073741824),
            folder_.File("gone"),  // cannot be opened
            SparseFile(folder_, "disk2", 3 * 1073741824LL - 1),
            "/dev/null",  // opens (read-only), no geometry
            SparseFile(folder_, "disk4", 1048576),
        });
    }

    TempDir folder_;
    win::DeviceMap map_;
};

TEST_F(EndpointMenuTest, ImageItemVolumesThenEveryDiskThatAnswers) {
    const std::string fat = folder_.File("fat.img");
    if (!discovery_test::MakeFileSystemImage(fat, 2 << 20, {"mkfs.vfat", "-n", "DATA"})) {
        GTEST_SKIP() << "mkfs.vfat is missing";
    }
    map_.volumes = {discovery_test::Volume('D', fat, win::DRIVE_FIXED, 0)};
    ScopedDeviceMap scoped(map_);

    struct Case {
        MenuSide side;
        std::string imageName;
        std::string imageCaption;
        std::string suffix;
    };
    const Case cases[] = {
        {MenuSide::Source, "Openimage", "打开磁盘镜像", ""},
        {MenuSide::Target, "Saveimage", "保存为镜像文件", "x"},
    };
    for (const Case& c : cases) {
        const std::vector<std::tuple<Kind, std::string, std::string>> expected = {
            {Kind::Image, c.imageName, c.imageCaption},
            {Kind::Separator, "", "-"},
            {Kind::Volume, "D" + c.suffix, "DATA (D:), HD0, FAT12, [0.00 MB/0.00 MB]"},
            {Kind::Separator, "", "-"},
            // After the Part's caption, what tells the disks apart: files stand in for them
            // here, which have only their size.
            {Kind::Disk, "PhysicalDrive0" + c.suffix, "HD0, Fixed Drive, [1GB] (1.0 GB)"},
            {Kind::Disk, "PhysicalDrive2" + c.suffix, "HD2, Fixed Drive, [2GB] (2.9 GB)"},
            {Kind::Disk, "PhysicalDrive4" + c.suffix, "HD4, Fixed Drive, [0GB] (1.0 MB)"},
        };
        EXPECT_EQ(Entries(BuildEndpointMenu(c.side, kDriveStem, kDevicePrefix)), expected);
    }
}

TEST_F(EndpointMenuTest, OneSeparatorWithoutVolumes) {
    map_.disks.resize(2);  // disk 0 and the missing disk 1
    ScopedDeviceMap scoped(map_);
    const std::vector<std::tuple<Kind, std::string, std::string>> expected = {
        {Kind::Image, "Openimage", "打开磁盘镜像"},
        {Kind::Separator, "", "-"},
        {Kind::Disk, "PhysicalDrive0", "HD0, Fixed Drive, [1GB] (1.0 GB)"},
    };
    EXPECT_EQ(Entries(BuildEndpointMenu(MenuSide::Source, kDriveStem, kDevicePrefix)), expected);

    ScopedDeviceMap nothing(win::DeviceMap{});
    EXPECT_EQ(BuildEndpointMenu(MenuSide::Target, kDriveStem, kDevicePrefix).size(), 2u);
}

// Disks the driver serves not (size 0) but that answer READ CAPACITY past it are listed with
// the size and block length they answer, in both menus; an ordinary disk keeps its caption, and
// a disk that answers neither the geometry query nor SCSI commands is left out.
TEST(EndpointMenuPassThrough, ListsTheDisksTheDriverDoesNotServe) {
    const TempDir folder;
    struct Row {
        std::uint32_t blockBytes;
        std::int64_t blocks;
        std::string caption;  // "": left out
        std::uint32_t blockLength;
    };
    const Row rows[] = {
        {520, 4194304, "HD0, Fixed Drive, [2GB], 520-byte sectors (2.0 GB)", 520},
        {522, 2048, "HD1, Fixed Drive, [0GB], 522-byte sectors (1.0 MB)", 522},
        {528, 2048, "HD2, Fixed Drive, [0GB], 528-byte sectors (1.0 MB)", 528},
        {512, 2048, "HD3, Fixed Drive, [0GB] (1.0 MB)", 0},
        {0, 0, "", 0},  // no stand-in: a device without geometry or SCSI commands
    };
    std::vector<std::unique_ptr<ScopedScsiDisk>> disks;
    win::DeviceMap devices;
    for (const Row& row : rows) {
        if (row.blockBytes == 0) {
#ifndef _WIN32  // Linux's disk driver answers no geometry query of a character device
            devices.disks.push_back({"/dev/null", "null"});
#endif
            continue;
        }
        // Sparse: the stand-in reads zeros where nothing was written.
        const std::string file = folder.WriteFile("disk" + std::to_string(disks.size()), "");
        std::filesystem::resize_file(file,
                                     static_cast<std::uintmax_t>(row.blocks) * row.blockBytes);
        disks.push_back(std::make_unique<ScopedScsiDisk>(file, BlocksOf(row.blockBytes)));
        devices.disks.push_back(disks.back()->Entry("sd" + std::to_string(disks.size())));
    }
    const ScopedDeviceMap map(devices);
    for (const MenuSide side : {MenuSide::Source, MenuSide::Target}) {
        const std::vector<MenuEntry> entries = BuildEndpointMenu(side, kDriveStem, kDevicePrefix);
        std::vector<std::tuple<std::string, std::string, std::uint32_t>> listed;
        for (std::size_t i = 2; i < entries.size(); ++i) {
            listed.emplace_back(entries[i].name, entries[i].caption, entries[i].blockLength);
        }
        std::vector<std::tuple<std::string, std::string, std::uint32_t>> expected;
        for (std::size_t number = 0; number < std::size(rows); ++number) {
            if (!rows[number].caption.empty()) {
                expected.emplace_back(
                    kDriveStem + std::to_string(number) + (side == MenuSide::Target ? "x" : ""),
                    rows[number].caption, rows[number].blockLength);
            }
        }
        EXPECT_EQ(listed, expected);
    }
}

#ifndef _WIN32  // the system's facts of a device are Linux's
// The disk's identity as the system tells it: its name, its size with one decimal, its model.
TEST(EndpointMenuIdentity, NamesTheDiskAsTheSystemDoes) {
    DeviceFolders folders;
    folders.AddDisk("sdz", 15376000000, "8:208", "SanDisk Cruzer", "4C530001");
    const ScopedDeviceMap map(folders.Disks({"sdz"}));
    const std::vector<MenuEntry> entries =
        BuildEndpointMenu(MenuSide::Target, kDriveStem, kDevicePrefix);
    ASSERT_EQ(entries.size(), 3u);
    const std::string identity = folders.Node("sdz") + ", 14.3 GB, SanDisk Cruzer";
    EXPECT_EQ(entries[2].identity, identity);
    EXPECT_EQ(entries[2].caption, "HD0, Fixed Drive, [14GB] (" + identity + ")");
}
#endif

#ifndef _WIN32  // Wine keeps no file rights that a test could take away
// Disks this user may not open leave one entry that says so, after the disks that opened; a
// missing disk or one without geometry is no matter of rights.
TEST_F(EndpointMenuTest, DisksRefusedForLackOfRightsLeaveOneEntry) {
    const std::string refused1 = SparseFile(folder_, "refused1", 1048576);
    const std::string refused2 = SparseFile(folder_, "refused2", 1048576);
    map_.disks.push_back({refused1, "refused1"});
    map_.disks.push_back({refused2, "refused2"});
    ScopedDeviceMap scoped(map_);
    EXPECT_EQ(BuildEndpointMenu(MenuSide::Source, kDriveStem, kDevicePrefix).back().kind,
              Kind::Disk);

    // The other disks stay open to the unprivileged user.
    namespace fs = std::filesystem;
    fs::permissions(folder_.Path(), fs::perms::others_exec, fs::perm_options::add);
    for (const char* disk : {"disk0", "disk2", "disk4"}) {
        fs::permissions(folder_.File(disk), fs::perms::others_read, fs::perm_options::add);
    }
    const ScopedNoRights noRights({refused1, refused2});
    const std::vector<MenuEntry> entries =
        BuildEndpointMenu(MenuSide::Target, kDriveStem, kDevicePrefix);
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[4].name, "PhysicalDrive4x");
    EXPECT_EQ(Entries({entries[5]}),
              (std::vector<std::tuple<Kind, std::string, std::string>>{
                  {Kind::NoRights, "", "无权打开磁盘: 请以管理员 (root) 身份运行本程序"}}));
}
#endif

#ifndef _WIN32
// A program with the rights whose disks still refuse (a sandbox, a policy) is told which disks
// and why, not to run as root.
TEST_F(EndpointMenuTest, DisksRefusedDespiteTheRightsAreNamedWithTheReason) {
    if (!ScopedNoFileOverride::Available()) {
        GTEST_SKIP() << ScopedNoFileOverride::WhyUnavailable();
    }
    namespace fs = std::filesystem;
    map_.disks.resize(1);
    for (const char* name : {"refused1", "refused2"}) {
        const std::string path = SparseFile(folder_, name, 1048576);
        fs::permissions(path, fs::perms::none);
        map_.disks.push_back({path, name});
    }
    ScopedDeviceMap scoped(map_);
    const ScopedNoFileOverride sandbox;
    const std::vector<MenuEntry> entries =
        BuildEndpointMenu(MenuSide::Source, kDriveStem, kDevicePrefix);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(Entries({entries[3], entries[4]}),
              (std::vector<std::tuple<Kind, std::string, std::string>>{
                  {Kind::Refused, "", "无法打开磁盘 PhysicalDrive1: Permission denied"},
                  {Kind::Refused, "", "无法打开磁盘 PhysicalDrive2: Permission denied"}}));
}
#endif

}  // namespace
