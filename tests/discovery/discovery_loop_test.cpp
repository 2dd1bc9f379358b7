// Drive discovery on real block devices: a loop device of the test with an ext4 partition that
// the test mounts and a FAT partition it leaves unmounted.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <optional>

#include "discovery/endpoint_menu.h"
#include "discovery/format_size.h"
#include "discovery/nt_volume_info.h"
#include "discovery/nt_volume_list.h"
#include "discovery_fixture.h"
#include "engine/errors.h"
#include "engine/format.h"
#include "support/loop_device.h"
#include "support/run_command.h"
#include "support/scoped_device_map.h"

using namespace varnel;

namespace {

// The first partition starts at sector 2048 and spans 32768 sectors of 512 bytes. Its extent
// therefore begins at byte 1048576 and is 16777216 bytes long.
constexpr std::int64_t kSectorBytes = 512;
constexpr std::int64_t kExtStart = 2048;
constexpr std::int64_t kExtSectors = 32768;

// The disk is 64 MiB (64 << 20). Partition 1 runs from sector 2048 for 32768 sectors (type 83).
// Partition 2 starts at 34816, right after it (2048 + 32768), and runs to the end (type c). Only
// partition 1 is formatted, labelled and mounted.
LoopDeviceOptions TwoPartitions() {
    LoopDeviceOptions options;
    options.sizeBytes = 64 << 20;
    options.partitionTable = "label: dos\nstart=2048, size=32768, type=83\nstart=34816, type=c\n";
    options.formatPartition = 1;
    options.label = "VARNELDISC";
    options.mount = true;
    return options;
}

// The disk number is the node's index in map.disks, the numbering the HD and RD tags of the
// captions show. Returns nullopt when the node is not listed.
std::optional<std::int32_t> DiskNumberOf(const win::DeviceMap& map, const std::string& node) {
    for (std::size_t i = 0; i < map.disks.size(); ++i) {
        if (map.disks[i].node == node) {
            return static_cast<std::int32_t>(i);
        }
    }
    return std::nullopt;
}

// Returns the first volume whose node matches, as a pointer into map.volumes, so it is valid only
// while the map lives.
const win::VolumeEntry* VolumeOf(const win::DeviceMap& map, const std::string& node) {
    for (const win::VolumeEntry& volume : map.volumes) {
        if (volume.node == node) {
            return &volume;
        }
    }
    return nullptr;
}

// Each test gets a new two-partition loop device. SetUp skips the test where loop devices cannot
// be made, so loop_ holds a device in every test body that runs.
class DiscoveryLoopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!LoopDevice::Available()) {
            GTEST_SKIP() << LoopDevice::WhyUnavailable();
        }
        loop_.emplace(TwoPartitions());
    }

    std::optional<LoopDevice> loop_;
};

TEST_F(DiscoveryLoopTest, MountedPartitionGetsALetterCaptionAndExtent) {
    // The test program's map shows loop devices only; ours is one of them.
    const win::DeviceMap map = win::CurrentDeviceMap();
    const auto disk = DiskNumberOf(map, loop_->Node());
    const win::VolumeEntry* volume = VolumeOf(map, loop_->PartitionNode(1));
    ASSERT_TRUE(disk.has_value()) << loop_->Node() << " is not among the disks";
    ASSERT_NE(volume, nullptr) << loop_->PartitionNode(1) << " has no drive letter";
    const std::string drive(1, volume->letter);
    // The tag the info and the caption use: RD for a removable drive, HD for this loop device
    // otherwise.
    const std::string tag = volume->driveType == win::DRIVE_REMOVABLE ? "RD" : "HD";

    struct statvfs stats {};
    ASSERT_EQ(statvfs(loop_->MountPoint().c_str(), &stats), 0);
    // Total is blocks times fragment size. Free counts only the blocks available to unprivileged
    // users (f_bavail). TNTVolumeInfo must match both exactly.
    const auto total = static_cast<std::int64_t>(stats.f_blocks * stats.f_frsize);
    const auto free = static_cast<std::int64_t>(stats.f_bavail * stats.f_frsize);

    const TNTVolumeInfo info(drive);
    EXPECT_EQ(info.VolumeLabel, "VARNELDISC");
    EXPECT_EQ(info.FileSystem, "ext4");
    EXPECT_EQ(info.SerialNumber.size(), 8u);
    EXPECT_EQ(info.TotalSize, total);
    EXPECT_EQ(info.FreeSize, free);
    EXPECT_EQ(info.DriveType, tag);
    EXPECT_EQ(info.Extent.DiskNumber, static_cast<std::uint32_t>(*disk));
    EXPECT_EQ(info.Extent.StartingOffset, kExtStart * kSectorBytes);
    EXPECT_EQ(info.Extent.ExtentLength, kExtSectors * kSectorBytes);

    // The caption reads label (letter:), tag and disk number, file system, [free/total], with each
    // size in FormatSize's form.
    const std::string caption = "VARNELDISC (" + drive + ":), " + tag + std::to_string(*disk) +
                                ", ext4, [" + FormatSize(static_cast<double>(free)) + "/" +
                                FormatSize(static_cast<double>(total)) + "]";
    const TNTVolumeList list;
    std::optional<std::string> listed;
    // The whole list is searched. listed stays empty when the letter is absent, so the EXPECT
    // below fails instead of comparing a wrong entry.
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        if (list.GetName(i) == drive) {
            listed = list.GetCaption(i);
        }
    }
    EXPECT_EQ(listed, caption);

    // The menu adds what tells the 64 MiB disk and its volume apart: the system's names and
    // the disk's size (a loop device has no model).
    const std::string diskName = "PhysicalDrive" + std::to_string(*disk);
    int itemsListed = 0;
    // Target entries carry an x after the name, so the disk is matched as PhysicalDriveN plus x
    // and the volume as its letter plus x.
    for (const MenuEntry& entry : BuildEndpointMenu(MenuSide::Target, "PhysicalDrive", "\\\\.\\")) {
        if (entry.name == diskName + "x") {
            ++itemsListed;
            // [0GB] counts whole gigabytes, so 64 MiB rounds down to 0. 64.0 MB is the same size
            // shown with one decimal.
            EXPECT_EQ(entry.caption,
                      Format("HD%d, %s, [0GB] (%s, 64.0 MB)", *disk,
                             map.disks[*disk].removable ? "Removable Drive" : "Fixed Drive",
                             loop_->Node().c_str()));
        } else if (entry.name == drive + "x") {
            ++itemsListed;
            EXPECT_EQ(entry.caption, caption + " (" + loop_->PartitionNode(1) + ")");
        }
    }
    // Exactly one disk entry and one volume entry must have matched.
    EXPECT_EQ(itemsListed, 2) << diskName << ", " << drive;
}

TEST_F(DiscoveryLoopTest, FatPartitionLabelSerialAndFileSystem) {
    const std::string fat = loop_->PartitionNode(2);
    // Partition 2 is formatted here with a fixed serial so the expected SerialNumber is known. The
    // test expects FAT16 for this partition's size.
    ASSERT_EQ(RunCommand({"mkfs.vfat", "-n", "LOOPFAT", "-i", "2468ACE0", fat}).exitCode, 0);
    // This map, holding only volume F on disk -1, stands in for the system's. The partition is
    // never mounted, so TotalSize stays 0.
    ScopedDeviceMap scoped(
        win::DeviceMap{{}, {discovery_test::Volume('F', fat, win::DRIVE_REMOVABLE, -1)}});
    const TNTVolumeInfo info("F");
    EXPECT_EQ(info.VolumeLabel, "LOOPFAT");
    EXPECT_EQ(info.SerialNumber, "2468ACE0");
    EXPECT_EQ(info.FileSystem, "FAT16");
    EXPECT_EQ(info.DriveType, "RD");
    EXPECT_EQ(info.TotalSize, 0);  // not mounted: no free-space figures
}

}  // namespace
