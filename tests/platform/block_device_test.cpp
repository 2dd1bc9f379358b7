// The layer on real block devices: loop devices that the tests create, one partitioned with a
// mounted ext4 file system on its partition.
#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "platform/device_map.h"
#include "platform/winapi.h"
#include "support/loop_device.h"
#include "support/scoped_device_map.h"
#include "support/scoped_handle.h"

using namespace varnel;

using namespace win;

namespace {

constexpr std::int64_t kDiskBytes = 32 << 20;
constexpr std::int64_t kPartitionStart = 1 << 20;

HANDLE Open(const char* path, DWORD access, DWORD flags) {
    return OpenShared(path, access, OPEN_EXISTING, flags);
}

// Reads eight bytes as a little-endian integer. The loop runs from byte 7 down to byte 0, so
// bytes[0] ends up lowest: bytes 00 00 00 02 00 00 00 00 give 0x02000000, which is 32 MiB.
std::int64_t Int64At(const unsigned char* bytes) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return static_cast<std::int64_t>(value);
}

// One partitioned loop disk whose first partition holds a mounted ext4 file system, named by
// PhysicalDrive0 and drive C; a second, blank loop disk as PhysicalDrive1.
class BlockDevices : public ::testing::Test {
  protected:
    // The devices are created once for the whole suite. Where loop devices are unavailable they
    // stay empty, and SetUp skips each test.
    static void SetUpTestSuite() {
        if (!LoopDevice::Available()) {
            return;
        }
        mounted.emplace(MountedFirstPartition(kDiskBytes, "label: dos\nstart=2048, type=83\n"));
        blank.emplace(LoopDeviceOptions{});
    }
    static void TearDownTestSuite() {
        mounted.reset();
        blank.reset();
    }
    void SetUp() override {
        if (!LoopDevice::Available()) {
            GTEST_SKIP() << LoopDevice::WhyUnavailable();
        }
        // Loop devices are available here, so empty devices mean their creation failed.
        ASSERT_TRUE(mounted && blank) << "the loop devices could not be set up";
        // Each test gets its own map: the mounted disk as PhysicalDrive0, the blank one as
        // PhysicalDrive1, and the partition as C: at its mount point.
        map.emplace(DisksWithVolume({mounted->Node(), blank->Node()}, 'C',
                                    mounted->PartitionNode(1), mounted->MountPoint()));
    }

    static inline std::optional<LoopDevice> mounted;
    static inline std::optional<LoopDevice> blank;
    std::optional<ScopedDeviceMap> map;
};

TEST_F(BlockDevices, MountedDisksAndVolumesAreNotClaimedForWriting) {
    for (const char* path : {"\\\\.\\PhysicalDrive0", "\\\\.\\C:"}) {
        ScopedHandle claimed{OpenClaimed(path)};
        EXPECT_EQ(claimed.Get(), INVALID_HANDLE_VALUE) << path;
        EXPECT_EQ(GetLastError(), ERROR_DEVICE_IN_USE) << path;

        // Without the claim the device opens, for a question about it or for reading, but
        // nothing can be written through it: that would write under the mounted file system.
        ScopedHandle shared{Open(path, GENERIC_READ | GENERIC_WRITE, 0)};
        // Handles compare as integers here, so a non-negative value means the open succeeded.
        ASSERT_GE(shared.Get(), 0) << path;
        std::array<unsigned char, GET_LENGTH_INFORMATION_SIZE> length{};
        DWORD returned = 0;
        // The length query succeeds on an unclaimed handle, because asking about the device needs
        // no claim.
        EXPECT_TRUE(DeviceIoControl(shared.Get(), IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0,
                                    length.data(), GET_LENGTH_INFORMATION_SIZE, &returned, nullptr))
            << path;
        std::array<unsigned char, 512> sector{};
        DWORD done = 0;
        ASSERT_TRUE(ReadFile(shared.Get(), sector.data(), 512, &done, nullptr)) << path;
        // Back to byte 0, so a write getting through would only put back the sector just read.
        ASSERT_TRUE(SetFilePointerEx(shared.Get(), 0, nullptr, FILE_BEGIN));
        EXPECT_FALSE(WriteFile(shared.Get(), sector.data(), 512, &done, nullptr)) << path;
        // Zero bytes done confirms that nothing reached the device.
        EXPECT_EQ(done, 0u) << path;
        ScopedHandle reading{Open(path, GENERIC_READ, 0)};
        EXPECT_GE(reading.Get(), 0) << path;
    }
}

TEST_F(BlockDevices, AClaimedDiskIsNotClaimedTwice) {
    ScopedHandle first{OpenClaimed("\\\\.\\PhysicalDrive1")};
    // On failure, the system's text for the last error explains why the claim was refused.
    ASSERT_GE(first.Get(), 0) << FormatSystemMessage(GetLastError());
    ScopedHandle second{OpenClaimed("\\\\.\\PhysicalDrive1")};
    EXPECT_EQ(second.Get(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_IN_USE);
}

TEST_F(BlockDevices, GeometryAndLengthComeFromTheDevice) {
    ScopedHandle disk{Open("\\\\.\\PhysicalDrive0", GENERIC_READ, 0)};
    ASSERT_GE(disk.Get(), 0);
    std::array<unsigned char, 40> geometry;
    // The 0xAA filling shows up any field the call leaves unwritten, such as the eight bytes at
    // offset 32 that must read zero.
    geometry.fill(0xAA);
    DWORD returned = 0;
    ASSERT_TRUE(DeviceIoControl(disk.Get(), IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0,
                                geometry.data(), 40, &returned, nullptr));
    // 33554432 / (255 × 63 × 512) = 33554432 / 8225280, which truncates to 4 cylinders.
    EXPECT_EQ(Int64At(&geometry[0]), kDiskBytes / (255 * 63 * 512));
    EXPECT_EQ(geometry[8], FixedMedia);
    EXPECT_EQ(geometry[12], 255);
    EXPECT_EQ(geometry[16], 63);
    // The bytes per sector, read as a 16-bit little-endian value.
    EXPECT_EQ(geometry[20] | geometry[21] << 8, 512);
    EXPECT_EQ(Int64At(&geometry[24]), kDiskBytes);
    EXPECT_EQ(Int64At(&geometry[32]), 0);

    ScopedHandle volume{Open("\\\\.\\C:", GENERIC_READ, 0)};
    ASSERT_GE(volume.Get(), 0);
    std::array<unsigned char, 8> length{};
    ASSERT_TRUE(DeviceIoControl(volume.Get(), IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, length.data(),
                                8, &returned, nullptr));
    // The partition script gives no size, so the partition runs to the end of the disk: 32 MiB − 1
    // MiB = 31457280 bytes.
    EXPECT_EQ(Int64At(length.data()), kDiskBytes - kPartitionStart);
}

TEST_F(BlockDevices, ReadsAndWritesReachTheDevice) {
    ScopedHandle disk{OpenClaimed("\\\\.\\PhysicalDrive1")};
    ASSERT_GE(disk.Get(), 0);
    const std::string sector(512, 's');
    DWORD done = 0;
    // Writes the blank disk's last sector, so the following checks concern the device's end.
    ASSERT_TRUE(SetFilePointerEx(disk.Get(), kDiskBytes - 512, nullptr, FILE_BEGIN));
    ASSERT_TRUE(WriteFile(disk.Get(), sector.data(), 512, &done, nullptr));
    EXPECT_EQ(done, 512u);
    ASSERT_TRUE(FlushFileBuffers(disk.Get()));
    LONGLONG end = 0;
    ASSERT_TRUE(SetFilePointerEx(disk.Get(), 0, &end, FILE_END));
    EXPECT_EQ(end, kDiskBytes);
    ASSERT_TRUE(SetFilePointerEx(disk.Get(), -512, nullptr, FILE_END));
    std::string back(1024, '\0');
    // The 1024-byte read starts 512 bytes before the end and stops at the device's end without
    // failing, returning only the 512 bytes that exist.
    ASSERT_TRUE(ReadFile(disk.Get(), back.data(), 1024, &done, nullptr));
    EXPECT_EQ(done, 512u);  // the end of the device
    EXPECT_EQ(back.substr(0, 512), sector);
}

TEST_F(BlockDevices, TheSystemMapListsTheLoopDiskAndItsMountedPartition) {
    // Dropping the test map leaves the system's own map, which lists loop devices only.
    map.reset();  // back to the safety net: the system's map, loop devices only
    const DeviceMap system = CurrentDeviceMap();
    std::int32_t diskNumber = -1;
    for (std::size_t i = 0; i < system.disks.size(); ++i) {
        // The disk's number is its index in the system's list, and the volume below must refer
        // back to it.
        if (system.disks[i].name == mounted->Name()) {
            diskNumber = static_cast<std::int32_t>(i);
            EXPECT_EQ(system.disks[i].node, mounted->Node());
        }
    }
    ASSERT_GE(diskNumber, 0) << mounted->Name() << " is not listed";
    const VolumeEntry* found = nullptr;
    for (const VolumeEntry& volume : system.volumes) {
        if (volume.node == mounted->PartitionNode(1)) {
            found = &volume;
        }
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->mountPoint, mounted->MountPoint());
    EXPECT_EQ(found->fsType, "ext4");
    EXPECT_EQ(found->driveType, DRIVE_FIXED);
    EXPECT_EQ(found->diskNumber, diskNumber);
    // The volume begins at the partition's 1 MiB start and extends to the end of the disk.
    EXPECT_EQ(found->startingOffset, kPartitionStart);
    EXPECT_EQ(found->extentLength, kDiskBytes - kPartitionStart);
}

}  // namespace
