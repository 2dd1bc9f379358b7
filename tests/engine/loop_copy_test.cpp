#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/copy/sector_layout.h"
#include "engine/job/imaging_job.h"
#include "support/fake_window.h"
#include "support/image_files.h"
#include "support/loop_device.h"
#include "support/scoped_device_map.h"
#include "support/temp_dir.h"

using namespace varnel;

namespace {

constexpr const char* kDisk0 = "\\\\.\\PhysicalDrive0";

// One job through the fake window; the device question, if any, answered Yes.
JobOutcome RunJob(const std::string& source, const std::string& target, bool targetIsFile,
                  int sectorButton) {
    FakeWindow window;
    window.inputs.SourcePath = window.inputs.SourceFieldText = source;
    window.inputs.TargetPath = window.inputs.TargetFieldText = target;
    window.inputs.TargetIsFile = targetIsFile;
    window.inputs.SectorSize = kSourceSectorSizes[static_cast<std::size_t>(sectorButton)];
    window.answers = {true};
    return RunImagingJob(window);
}

TEST(LoopDeviceCopy, ImageToDiskAndBack) {
    if (!LoopDevice::Available()) {
        GTEST_SKIP() << LoopDevice::WhyUnavailable();
    }
    constexpr std::size_t kSize = 8 << 20;
    LoopDeviceOptions options;
    options.sizeBytes = kSize;
    LoopDevice loop(options);
    ScopedDeviceMap devices(DisksOnly({loop.Node()}));
    TempDir folder;
    const std::string image = Pattern(kSize, 3);
    const std::string source = folder.WriteFile("source.img", image);

    ASSERT_EQ(RunJob(source, kDisk0, false, 0).kind, JobOutcome::Kind::Copied);

    struct Case {
        int button;
        std::int32_t sectorSize;
    };
    for (const Case c : {Case{0, 512}, Case{2, 520}}) {
        SCOPED_TRACE(c.sectorSize);
        const std::string back = folder.File("back.img");
        const JobOutcome outcome = RunJob(kDisk0, back, true, c.button);
        EXPECT_EQ(outcome.kind, JobOutcome::Kind::Copied);
        EXPECT_EQ(outcome.copy.unreadableSectors, 0);
        EXPECT_EQ(ReadWholeFile(back), ExpectedTarget(image, 0, c.sectorSize, ""));
    }
}

TEST(LoopDeviceCopy, ADiskNamedByItsSystemFileNameIsAskedForLikeAnyDisk) {
    if (!LoopDevice::Available()) {
        GTEST_SKIP() << LoopDevice::WhyUnavailable();
    }
    LoopDeviceOptions options;
    options.sizeBytes = 4 << 20;
    LoopDevice loop(options);
    TempDir folder;
    const std::string source = folder.WriteFile("source.img", Pattern(1 << 20, 5));
    const std::string before = ReadWholeFile(loop.Node()).substr(0, 1 << 20);

    // Typed into the save dialog or given on the command line, the disk arrives as a file
    // target; it is still a disk, and No leaves it as it was.
    FakeWindow window;
    window.inputs.SourcePath = window.inputs.SourceFieldText = source;
    window.inputs.TargetPath = window.inputs.TargetFieldText = loop.Node();
    window.inputs.TargetIsFile = true;
    window.answers = {false};
    EXPECT_EQ(RunImagingJob(window).kind, JobOutcome::Kind::Declined);
    ASSERT_EQ(window.questions.size(), 1u);
    EXPECT_NE(window.questions[0].find(loop.Node()), std::string::npos);
    EXPECT_EQ(ReadWholeFile(loop.Node()).substr(0, 1 << 20), before);
}

// Disks are read and written past the system's cache, in blocks whose position and length the
// device must take whole. The copy must still give the exact image for every sector size,
// start offset and size that does not fit those blocks: a disk of 4 KiB sectors, a start
// inside a device sector, a last chunk with a part-sector, an image that ends inside the
// target's last device sector (whose other bytes the target keeps).
struct DirectCase {
    const char* name;
    bool diskIsSource;        // the disk is the source (into a new file), or the target
    int deviceSectorBytes;    // the loop device's logical sector size
    std::int64_t diskBytes;   // the loop device's size
    std::int64_t imageBytes;  // a file source's size (the disk is the target)
    int button;               // Secradio: 512, 518, 520, 522
    std::int64_t start;
};

constexpr std::int32_t kSectorSizes[] = {512, 518, 520, 522};
constexpr std::int64_t kMiB = 1 << 20;

class LoopDirectCopy : public testing::TestWithParam<DirectCase> {};

TEST_P(LoopDirectCopy, GivesTheExactImage) {
    if (!LoopDevice::Available()) {
        GTEST_SKIP() << LoopDevice::WhyUnavailable();
    }
    const DirectCase c = GetParam();
    LoopDeviceOptions options;
    options.sizeBytes = c.diskBytes;
    options.sectorBytes = c.deviceSectorBytes;
    LoopDevice loop(options);
    ScopedDeviceMap devices(DisksOnly({loop.Node()}));
    TempDir folder;
    const std::string disk = Pattern(static_cast<std::size_t>(c.diskBytes), 7);
    {
        const std::string written = folder.WriteFile("disk.img", disk);
        ASSERT_EQ(RunJob(written, kDisk0, false, 0).kind, JobOutcome::Kind::Copied);
        ASSERT_TRUE(SameBytes(ReadWholeFile(loop.Node()), disk));
    }
    FakeWindow window;
    window.inputs.SectorSize = kSectorSizes[c.button];
    window.inputs.StartText = std::to_string(c.start);
    window.answers = {true};
    const std::int32_t sectorSize = kSectorSizes[c.button];
    if (c.diskIsSource) {
        const std::string image = folder.File("image.img");
        window.inputs.SourcePath = window.inputs.SourceFieldText = kDisk0;
        window.inputs.TargetPath = window.inputs.TargetFieldText = image;
        window.inputs.TargetIsFile = true;
        ASSERT_EQ(RunImagingJob(window).kind, JobOutcome::Kind::Copied);
        EXPECT_TRUE(SameBytes(ReadWholeFile(image), ExpectedTarget(disk, c.start, sectorSize, "")));
    } else {
        const std::string source = Pattern(static_cast<std::size_t>(c.imageBytes), 9);
        window.inputs.SourcePath = window.inputs.SourceFieldText =
            folder.WriteFile("source.img", source);
        window.inputs.TargetPath = window.inputs.TargetFieldText = kDisk0;
        ASSERT_EQ(RunImagingJob(window).kind, JobOutcome::Kind::Copied);
        EXPECT_TRUE(SameBytes(ReadWholeFile(loop.Node()),
                              ExpectedTarget(source, c.start, sectorSize, disk)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoopDirectCopy,
    testing::Values(
        DirectCase{"DiskOfOddSize512", true, 512, 4 * kMiB + 3 * 512, 0, 0, 0},
        DirectCase{"Disk518FromSector3", true, 512, 4 * kMiB + 3 * 512, 0, 1, 3 * 518},
        DirectCase{"Disk4KSectors520AtByte7", true, 4096, 4 * kMiB + 4096, 0, 2, 7},
        DirectCase{"Disk4KSectors522", true, 4096, 4 * kMiB + 4096, 0, 3, 0},
        DirectCase{"Disk4KSectors512InsideASector", true, 4096, 4 * kMiB + 4096, 0, 0,
                   3 * 4096 + 512},
        DirectCase{"ImageEndsInsideA4KSector", false, 4096, 4 * kMiB, kMiB + 3 * 512 + 100, 0, 0},
        DirectCase{"Image520AtByte3To4KSectors", false, 4096, 4 * kMiB, 2 * kMiB + 777, 2, 3},
        DirectCase{"Image518FromSector3", false, 512, 4 * kMiB, kMiB + 5, 1, 3 * 518},
        DirectCase{"Image522Of4MiBAndMore", false, 4096, 8 * kMiB, 4 * kMiB + 522 * 9 + 1, 3, 0}),
    [](const testing::TestParamInfo<DirectCase>& info) { return info.param.name; });

}  // namespace
