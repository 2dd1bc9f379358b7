// --verify on a real block device whose medium loses writes: the writes go through the
// device's cache and report success, so only a read-back past that cache sees the loss.
#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "support/bad_sector_disk.h"
#include "support/image_files.h"
#include "support/run_command.h"
#include "support/scoped_device_map.h"

using namespace varnel;

namespace {

using namespace cli_test;

constexpr std::int64_t kMiB = 1 << 20;

struct DiskVerifyCase {
    const char* what;
    std::vector<DiscardRange> discarded;  // target bytes whose writes never land
    int status;
    std::string report;  // what ends stdout (complete) or stderr (failed)
};

void PrintTo(const DiskVerifyCase& c, std::ostream* os) {
    *os << c.what;
}

class DiskVerify : public testing::TestWithParam<DiskVerifyCase> {};

TEST_P(DiskVerify, ReadsTheDiskBackPastItsCache) {
    SKIP_WITHOUT_BAD_SECTOR_DISK();
    const DiskVerifyCase& c = GetParam();
    BadSectorDisk disk(Pattern(4 * kMiB, 5));
    disk.SetDiscardedWrites(c.discarded);
    const ScopedDeviceMap devices(DisksOnly({disk.Node()}));
    const std::string source = Pattern(4 * kMiB - 4096, 9);
    const std::string in = disk.Folder().WriteFile("in.img", source);

    const auto run = RunImage({"--verify", "--hash", "-f", in, "PhysicalDrive0"});

    EXPECT_EQ(run.status, c.status) << run.err;
    const std::string& report = c.status == 0 ? run.out : run.err;
    EXPECT_NE(report.find(c.report), std::string::npos) << report;
    if (c.status == 0) {
        // The hash is that of the image's range of the disk.
        const std::string image = ReadWholeFile(disk.ImageFile()).substr(0, source.size());
        const std::string copy = disk.Folder().WriteFile("image.img", image);
        const std::string sum = RunCommand({"sha256sum", copy}).output;
        EXPECT_EQ(run.out.substr(run.out.find("Verified.\n") + 10, 64), sum.substr(0, 64));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Disks, DiskVerify,
    testing::Values(DiskVerifyCase{"GoodCopy", {}, 0, "Disk image complete!\nVerified.\n"},
                    DiskVerifyCase{"LostWrites",
                                   {{1000 * 512 + 100, 3 * 512}},
                                   1,
                                   "Verify failed: 4 sectors differ, the first at target byte "
                                   "512000.\n"}));

}  // namespace
