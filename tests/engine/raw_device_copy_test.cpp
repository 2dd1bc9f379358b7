// Copies from and to a raw disk of Windows, which refuses every read and write whose position,
// length or buffer address is not whole sectors: the device map's stand-in keeps that rule,
// with 512- and 4096-byte sectors, for any start, any source sector size, a bad sector and a
// last chunk that ends inside a device sector.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/job/copy_job.h"
#include "support/fake_window.h"
#include "support/image_files.h"
#include "support/scoped_device_map.h"
#include "support/scoped_fault_plan.h"
#include "support/temp_dir.h"

using namespace varnel;

namespace {

constexpr const char* kDisk0 = R"(\\.\PhysicalDrive0)";

struct RawCase {
    const char* name;
    std::uint32_t deviceSector;  // the stand-in's sector size
    std::int32_t sectorSize;     // the source's sector size
    std::int64_t start;
    bool sourceIsDisk;       // else the target is the disk
    std::int64_t badSector;  // a device sector of the source disk that cannot be read; -1 none
};

void PrintTo(const RawCase& c, std::ostream* os) {
    *os << c.name;
}

std::int64_t RoundUp(std::int64_t bytes, std::int64_t unit) {
    return (bytes + unit - 1) / unit * unit;
}

class RawDeviceCopy : public testing::TestWithParam<RawCase> {};

TEST_P(RawDeviceCopy, CopiesEveryByteThroughWholeSectors) {
    const RawCase& c = GetParam();
    TempDir folder;
    // Two whole chunks, 77 sectors more and part of one: the last write ends inside a device
    // sector.
    const std::int64_t size = RoundUp(c.start + (2 * 512 + 77) * c.sectorSize + 300, 4096);
    const std::string source = Pattern(static_cast<std::size_t>(size));
    // A disk keeps what lies past the image; a new image file holds the image only.
    const std::string targetBefore =
        c.sourceIsDisk ? std::string() : Pattern(static_cast<std::size_t>(size), 5);
    folder.WriteFile("source.img", source);
    folder.WriteFile("target.img", targetBefore);

    win::DiskEntry disk{folder.File(c.sourceIsDisk ? "source.img" : "target.img"), "raw0"};
    disk.strictSectorBytes = c.deviceSector;
    win::DeviceMap map;
    map.disks.push_back(disk);
    const ScopedDeviceMap devices(map);

    std::vector<std::int64_t> zeroSectors;
    FaultPlan plan;
    if (c.badSector >= 0) {
        const std::int64_t begin = c.badSector * c.deviceSector;
        const std::int64_t end = begin + c.deviceSector;
        plan.badReads.push_back({kDisk0, begin, end, false, win::ERROR_CRC});
        // Every source sector that the bad device sector touches becomes zeros, whole.
        for (std::int64_t k = 0; c.start + (k + 1) * c.sectorSize <= size; ++k) {
            const std::int64_t first = c.start + k * c.sectorSize;
            if (first < end && first + c.sectorSize > begin) {
                zeroSectors.push_back(k);
            }
        }
    }
    const ScopedFaultPlan faults(plan);

    FakeWindow window;
    const std::string sourcePath = c.sourceIsDisk ? kDisk0 : folder.File("source.img");
    const std::string targetPath = c.sourceIsDisk ? folder.File("target.img") : kDisk0;
    const CopyResult result =
        CopySectors(window, sourcePath, targetPath, size, c.sectorSize, c.start);

    EXPECT_EQ(result.unreadableSectors, static_cast<std::int64_t>(zeroSectors.size()));
    const std::string expected =
        ExpectedTarget(source, c.start, c.sectorSize, targetBefore, zeroSectors);
    EXPECT_TRUE(SameBytes(ReadWholeFile(folder.File("target.img")), expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RawDeviceCopy,
    testing::Values(RawCase{"From512", 512, 512, 0, true, -1},
                    RawCase{"From512OddStart520", 512, 520, 1554, true, -1},
                    RawCase{"From4096Sectors518", 4096, 518, 0, true, -1},
                    RawCase{"From4096OddStart522", 4096, 522, 1554, true, -1},
                    RawCase{"From4096Sectors520BadSector", 4096, 520, 0, true, 70},
                    RawCase{"From512Sectors520BadSector", 512, 520, 1554, true, 300},
                    RawCase{"To512Sectors520", 512, 520, 0, false, -1},
                    RawCase{"To4096Sectors518OddStart", 4096, 518, 1554, false, -1},
                    RawCase{"To4096Sectors512", 4096, 512, 0, false, -1}));

// Windows locks a volume that the copy writes, and a locked volume refuses every other handle
// until the copy's closes: the verify reads the volume back through the copy's own handle.
TEST(RawDeviceCopy, AVolumeIsVerifiedThroughTheHandleThatLocksIt) {
    TempDir folder;
    const std::int64_t size = 3 * 1048576 + 5 * 512;
    const std::string source = Pattern(static_cast<std::size_t>(size));
    folder.WriteFile("source.img", source);
    const std::string volumeBefore = Pattern(4 << 20, 5);
    folder.WriteFile("volume.img", volumeBefore);
    win::VolumeEntry volume;
    volume.letter = 'D';
    volume.node = folder.File("volume.img");
    volume.strictSectorBytes = 4096;
    win::DeviceMap map;
    map.volumes.push_back(volume);
    const ScopedDeviceMap devices(map);

    FakeWindow window;
    CopyOptions options;
    options.verify = true;
    const CopyResult result =
        CopySectors(window, folder.File("source.img"), R"(\\.\D:)", size, 512, 0, options);

    EXPECT_TRUE(result.verified);
    EXPECT_TRUE(SameBytes(ReadWholeFile(folder.File("volume.img")),
                          ExpectedTarget(source, 0, 512, volumeBefore)));
}

// A disk is read ahead and its cut chunks are written a block at a time. When such a write
// fails, the map must not count its sectors as copied: the copy that goes on from the map
// copies them, and the image comes out whole.
TEST(RawDeviceCopyMap, AFailedBlockWriteLeavesItsSectorsToCopy) {
    TempDir folder;
    const std::int64_t size = 10 * 1048576 + 3 * 4096;
    const std::string source = Pattern(static_cast<std::size_t>(size));
    folder.WriteFile("source.img", source);
    folder.WriteFile("target.img", "");
    const ScopedDeviceMap devices(DisksOnly({folder.File("source.img")}));
    const std::string target = folder.File("target.img");
    const CopyOptions options{1, folder.File("copy.map")};
    FakeWindow window;
    {
        FaultPlan plan;
        plan.badWrites.push_back({target, 5 * 1048576 + 4096, false, win::ERROR_IO_DEVICE});
        const ScopedFaultPlan faults(plan);
        EXPECT_THROW(CopySectors(window, kDisk0, target, size, 520, 0, options), EWriteError);
    }
    CopySectors(window, kDisk0, target, size, 520, 0, options);
    EXPECT_TRUE(SameBytes(ReadWholeFile(target), ExpectedTarget(source, 0, 520, "")));
}

}  // namespace
