// The disk queries of DeviceIoControl on disks and volumes that the map points at plain files.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "platform/winapi.h"
#include "support/scoped_device_map.h"
#include "support/scoped_handle.h"
#include "support/temp_dir.h"

using namespace varnel;

using namespace win;

namespace {

// kDiskBytes is 16,777,728 bytes and one cylinder of 255 × 63 × 512 is 8,225,280 bytes, so the
// division gives 2.04. The geometry's count of 2 shows that the cylinder count is rounded down,
// leaving the last 512 bytes and the rest of a third cylinder uncounted.
constexpr std::int64_t kDiskBytes = 16 * 1024 * 1024 + 512;  // two cylinders of 255 × 63 × 512

// A map whose PhysicalDrive0 and volume C are sparse files of kDiskBytes, and a handle to the
// named one.
struct MappedDevice {
    // dir is declared before file, so it is built first and file can name a path inside it; moving
    // these members would break that.
    TempDir dir;
    std::string file = dir.File("device.img");
    // This is optional so the map can be installed in the constructor body, once the file exists,
    // and still stay in force for the whole life of the struct.
    std::optional<ScopedDeviceMap> map;
    // Declared last, so it is destroyed first: the handle closes before the map is removed and the
    // folder is deleted.
    ScopedHandle handle;

    explicit MappedDevice(const char* path) {
        dir.WriteFile("device.img", "");
        // Growing the empty file to kDiskBytes makes a sparse image with no data written.
        std::filesystem::resize_file(file, kDiskBytes);
        // Disk 0 and volume C both point at the same file, so either device path opens it and both
        // report the same length.
        map.emplace(DisksWithVolume({file}, 'C', file));
        // The open goes through the map installed above; the tests check that the handle is not
        // negative before using it.
        handle.Reset(OpenShared(path, GENERIC_READ, OPEN_EXISTING));
    }
};

TEST(DeviceIoControl, GeometryFillsTheFortyBytesOfTheWindowsLayout) {
    MappedDevice disk("\\\\.\\PhysicalDrive0");
    ASSERT_GE(disk.handle.Get(), 0);
    std::array<unsigned char, 40> buffer;
    // Filling with 0xAA makes any byte the call leaves unwritten differ from expected, including
    // the Data bytes that must come back as zero.
    buffer.fill(0xAA);
    DWORD returned = 0;
    ASSERT_TRUE(DeviceIoControl(disk.handle.Get(), IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0,
                                buffer.data(), 40, &returned, nullptr));
    // The call must report the whole 40-byte layout as written, not just the part the fields above
    // cover.
    EXPECT_EQ(returned, 40u);
    const std::array<unsigned char, 40> expected = {
        0x02, 0,    0,    0,    0, 0, 0, 0,   // Cylinders 2
        0x0C, 0,    0,    0,                  // MediaType 12, FixedMedia
        0xFF, 0,    0,    0,                  // TracksPerCylinder 255
        0x3F, 0,    0,    0,                  // SectorsPerTrack 63
        0x00, 0x02, 0,    0,                  // BytesPerSector 512
        0x00, 0x02, 0x00, 0x01, 0, 0, 0, 0,   // DiskSize 0x01000200
        0,    0,    0,    0,    0, 0, 0, 0};  // Data
    EXPECT_EQ(buffer, expected);
}

TEST(DeviceIoControl, LengthOfDisksAndVolumes) {
    // A disk path and a volume path get the same length query, each with a fresh mapped device.
    for (const char* path : {"\\\\.\\PhysicalDrive0", "\\\\.\\C:"}) {
        MappedDevice device(path);
        ASSERT_GE(device.handle.Get(), 0) << path;
        std::array<unsigned char, 8> buffer{};
        DWORD returned = 0;
        ASSERT_TRUE(DeviceIoControl(device.handle.Get(), IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0,
                                    buffer.data(), 8, &returned, nullptr))
            << path;
        EXPECT_EQ(returned, 8u);
        // kDiskBytes in eight little-endian bytes, the same DiskSize value the geometry layout
        // carries.
        const std::array<unsigned char, 8> expected = {0x00, 0x02, 0x00, 0x01, 0, 0, 0, 0};
        EXPECT_EQ(buffer, expected) << path;
    }
}

// One refused query: which handle to use, the control code, the output size offered and the error
// that must follow.
struct RefusedCase {
    const char* name;
    bool plainFile;  // opened by its own path, not through the map
    DWORD code;
    DWORD bufferSize;
    DWORD error;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedQueries : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedQueries, FailWithTheReason) {
    const RefusedCase& c = GetParam();
    MappedDevice disk("\\\\.\\PhysicalDrive0");
    HANDLE handle = disk.handle.Get();
    ScopedHandle plain;
    // The same file opened by its own path is not a device of the map, so disk queries on that
    // handle are refused.
    if (c.plainFile) {
        plain.Reset(OpenShared(disk.file, GENERIC_READ, OPEN_EXISTING));
        handle = plain.Get();
    }
    ASSERT_GE(handle, 0);
    std::array<unsigned char, 64> buffer{};
    // Starting at 99 proves that a failed call sets the returned count back to 0.
    DWORD returned = 99;
    EXPECT_FALSE(DeviceIoControl(handle, c.code, nullptr, 0, buffer.data(), c.bufferSize, &returned,
                                 nullptr));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(returned, 0u);
}

// Sizes 39 and 7 are one byte under the 40 and 8 that succeed above. The extents case asks a
// volume query of a disk handle. The last lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedQueries,
    ::testing::Values(RefusedCase{"GeometryBufferTooSmall", false, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX,
                                  39, ERROR_INSUFFICIENT_BUFFER},
                      RefusedCase{"LengthBufferTooSmall", false, IOCTL_DISK_GET_LENGTH_INFO, 7,
                                  ERROR_INSUFFICIENT_BUFFER},
                      RefusedCase{"GeometryOfAPlainFile", true, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX,
                                  40, ERROR_INVALID_FUNCTION},
                      RefusedCase{"LengthOfAPlainFile", true, IOCTL_DISK_GET_LENGTH_INFO, 8,
                                  ERROR_INVALID_FUNCTION},
                      RefusedCase{"ExtentsOfADisk", false, IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, 64,
                                  ERROR_INVALID_FUNCTION},
                      RefusedCase{"UnknownCode", false, 0x00123456u, 64, ERROR_INVALID_FUNCTION}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
