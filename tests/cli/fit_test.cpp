// A disk a little smaller than the image: the image goes without its end only when that end is
// unused, as the image's MBR or its zeros say, and only with --fit.
#include <gtest/gtest.h>

#include <functional>

#include "cli_fixture.h"
#include "support/image_files.h"
#include "support/partitioned_image.h"
#include "support/scoped_device_map.h"
#include "support/temp_dir.h"

using namespace varnel;

namespace {

using namespace cli_test;

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;

// 1.5 MiB of data and zeros after it, with a non-zero byte at `at` when that is not 0.
std::string DataThenZeros(std::size_t size, std::size_t at) {
    std::string image = Pattern(1536 * kKiB, 4) + std::string(size - 1536 * kKiB, '\0');
    if (at != 0) {
        image[at] = '\x01';
    }
    return image;
}

// Sectors of 520 bytes whose 512 bytes of data are those of `image` and whose 8 bytes after
// them are never zero.
std::string With520ByteSectors(const std::string& image) {
    std::string source;
    for (std::size_t at = 0; at < image.size(); at += 512) {
        source += image.substr(at, 512) + "\x01\x02\x03\x04\x05\x06\x07\x08";
    }
    return source;
}

struct FitCase {
    const char* name;
    std::function<std::string()> image;  // the image as written, 512-byte sectors
    std::vector<std::string> options;    // besides --force
    std::size_t targetBytes;
    int status;
    std::vector<std::string> err;  // parts of stderr, in any order
    std::string out;               // stdout
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.name;
}

class FitTest : public testing::TestWithParam<FitCase> {};

TEST_P(FitTest, WritesTheImageWithoutItsEndOnlyWhenItIsUnused) {
    const FitCase& c = GetParam();
    const TempDir folder;
    const std::string image = c.image();
    const bool sectors520 = std::find(c.options.begin(), c.options.end(), "520") != c.options.end();
    const std::string in =
        folder.WriteFile("in.img", sectors520 ? With520ByteSectors(image) : image);
    const std::string before = Pattern(c.targetBytes, 9);
    const std::string disk = folder.WriteFile("disk0", before);
    const ScopedDeviceMap devices(DisksOnly({disk}));
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--force", in, "PhysicalDrive0"});

    const auto run = RunImage(args);

    EXPECT_EQ(run.status, c.status) << run.err;
    for (const std::string& part : c.err) {
        EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
    }
    EXPECT_EQ(run.out, c.out);
    EXPECT_TRUE(SameBytes(ReadWholeFile(disk),
                          c.status == kExitComplete ? image.substr(0, c.targetBytes) : before));
}

const std::string kMbrFinding =
    "Target \"\\\\.\\PhysicalDrive0\" holds 1.7 MB (1835008 bytes), less than the image's "
    "2.0 MB (2097152 bytes); the image is written without its end: every partition of the "
    "image's MBR ends within the first 1.5 MB; the 0.2 MB left out are unused.";
const std::string kLeftOut =
    "Disk image complete!\nThe last 262144 bytes of the image, which are unused, were left out: "
    "the target is smaller.\n";

INSTANTIATE_TEST_SUITE_P(
    Images, FitTest,
    testing::Values(
        FitCase{"MbrWithoutFit",
                [] {
                    return MbrImage(2 * kMiB, {{2048, 512}, {2560, 512}});
                },
                {},
                1792 * kKiB,
                kExitFailed,
                {kMbrFinding, "Nothing was written: give --fit"},
                ""},
        FitCase{"MbrWithFit",
                [] {
                    return MbrImage(2 * kMiB, {{2048, 512}, {2560, 512}});
                },
                {"--fit"},
                1792 * kKiB,
                kExitComplete,
                {kMbrFinding},
                kLeftOut},
        FitCase{"MbrPartitionInTheWay",
                [] {
                    return MbrImage(2 * kMiB, {{2048, 512}, {2560, 1025}});
                },
                {"--fit"},
                1792 * kKiB,
                kExitFailed,
                {"is too small: the image needs 2.0 MB (2097152 bytes), the target holds 1.7 MB "
                 "(1835008 bytes); partition 2 of the image's MBR ends at byte 1835520, past the "
                 "target's end\n"},
                ""},
        FitCase{
            "ZerosPastTheEnd",
            [] { return DataThenZeros(2 * kMiB, 0); },
            {"--fit"},
            1792 * kKiB,
            kExitComplete,
            {"the image has no partition table, and its last 262144 bytes, past the target's end, "
             "hold only zeros."},
            kLeftOut},
        FitCase{"DataPastTheEnd",
                [] { return DataThenZeros(2 * kMiB, 1792 * kKiB + 1000); },
                {"--fit"},
                1792 * kKiB,
                kExitFailed,
                {"the image holds data past the target's end, first at image byte 1836008\n"},
                ""},
        // Only the image's bytes count: the source's 8 bytes after each sector's data are not.
        FitCase{"ZerosPastTheEndOf520ByteSectors",
                [] { return DataThenZeros(2 * kMiB, 0); },
                {"--fit", "-s", "520"},
                1792 * kKiB,
                kExitComplete,
                {"hold only zeros"},
                kLeftOut}));

}  // namespace
