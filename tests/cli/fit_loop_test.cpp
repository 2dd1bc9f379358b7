// An image written to a loop device smaller than itself, with --fit: a partitioned image whose
// partitions end before the device's end (an MBR, a GPT whose backup moves to the device's
// end), and an image without a partition table whose end is zeros, also compressed; an end that
// holds data is refused.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "cli_fixture.h"
#include "support/image_files.h"
#include "support/loop_device.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

using namespace varnel;

namespace {

using namespace cli_test;

constexpr std::int64_t kMiB = 1 << 20;
constexpr std::int64_t kImageBytes = 32 * kMiB;

struct Partition {
    std::int64_t first;  // sector
    std::int64_t sectors;
};

bool HasTool(const char* tool) {
    return RunCommand({"sh", "-c", std::string("command -v ") + tool}).exitCode == 0;
}

// An image of kImageBytes whose partitions (label "dos", "gpt", or none when empty) hold
// patterns of their own, with a non-zero byte at `dataAt` when that is not 0.
std::string MakeImage(const TempDir& folder, const std::string& label,
                      const std::vector<Partition>& partitions, std::int64_t dataAt) {
    const std::string path = folder.WriteFile("image.img", "");
    std::filesystem::resize_file(path, kImageBytes);
    if (!label.empty()) {
        std::string script = "label: " + label + "\n";
        for (const Partition& partition : partitions) {
            script += "start=" + std::to_string(partition.first) +
                      ", size=" + std::to_string(partition.sectors) + "\n";
        }
        const std::string scriptFile = folder.WriteFile("table.sfdisk", script);
        EXPECT_EQ(RunCommand({"sfdisk", "-q", path}, scriptFile).exitCode, 0);
    }
    std::fstream image(path, std::ios::in | std::ios::out | std::ios::binary);
    std::uint32_t seed = 1;
    for (const Partition& partition : partitions) {
        image.seekp(partition.first * 512);
        image << Pattern(static_cast<std::size_t>(partition.sectors * 512), seed++);
    }
    if (dataAt != 0) {
        image.seekp(dataAt);
        image << '\x01';
    }
    return path;
}

// The table sfdisk dumps, without the device's own names: the label's identifier and every
// partition's place, type and identifier.
std::string TableOf(const std::string& device) {
    const std::string dump = RunCommand({"sfdisk", "--dump", device}).output;
    std::string table;
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t fields = line.find(" : ");
        if (fields != std::string::npos) {
            table += line.substr(fields) + "\n";
        } else if (line.rfind("label-id:", 0) == 0) {
            table += line + "\n";
        }
    }
    return table;
}

struct LoopFitCase {
    const char* name;
    std::string label;  // sfdisk's label; empty for an image without a partition table
    std::vector<Partition> partitions;
    std::int64_t dataAt;  // a non-zero byte of the image there, when not 0
    std::int64_t targetBytes;
    int status;
    std::string message;      // part of stdout (complete) or stderr (failed)
    bool compressed = false;  // the source is the image compressed by zstd
};

void PrintTo(const LoopFitCase& c, std::ostream* os) {
    *os << c.name;
}

class LoopFit : public testing::TestWithParam<LoopFitCase> {};

TEST_P(LoopFit, WritesTheImageWithoutItsUnusedEnd) {
    if (!LoopDevice::Available()) {
        GTEST_SKIP() << LoopDevice::WhyUnavailable();
    }
    for (const char* tool : {"sfdisk", "sgdisk", "sha256sum", "zstd"}) {
        if (!HasTool(tool)) {
            GTEST_SKIP() << "the tool " << tool << " is missing";
        }
    }
    const LoopFitCase& c = GetParam();
    const TempDir folder;
    const std::string raw = MakeImage(folder, c.label, c.partitions, c.dataAt);
    const std::string image = ReadWholeFile(raw);
    const std::string in = c.compressed ? raw + ".zst" : raw;
    if (c.compressed) {
        ASSERT_EQ(RunCommand({"zstd", "-q", raw, "-o", in}).exitCode, 0);
    }
    LoopDeviceOptions options;
    options.sizeBytes = c.targetBytes;
    const LoopDevice target(options);
    const std::string before = ReadWholeFile(target.Node());

    const auto run = RunImage({"--fit", "--force", "--verify", "--hash", in, target.Node()});

    EXPECT_EQ(run.status, c.status) << run.err;
    const std::string written = ReadWholeFile(target.Node());
    if (c.status != kExitComplete) {
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_TRUE(SameBytes(written, before));
        return;
    }
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
    // The hash is that of the image as written: the whole device.
    const std::string sum = RunCommand({"sha256sum", target.Node()}).output;
    EXPECT_NE(run.out.find(sum.substr(0, 64) + "  " + target.Node()), std::string::npos) << run.out;
    for (const Partition& partition : c.partitions) {
        const auto at = static_cast<std::size_t>(partition.first * 512);
        const auto bytes = static_cast<std::size_t>(partition.sectors * 512);
        EXPECT_TRUE(SameBytes(written.substr(at, bytes), image.substr(at, bytes)));
    }
    if (c.label.empty()) {
        EXPECT_TRUE(SameBytes(written, image.substr(0, written.size())));
        return;
    }
    EXPECT_NE(RunCommand({"sfdisk", "--verify", target.Node()}).output.find("No errors detected"),
              std::string::npos);
    // The partitions are those of the image, to their identifiers.
    EXPECT_EQ(TableOf(target.Node()), TableOf(in));
    if (c.label == "gpt") {
        const std::string verdict = RunCommand({"sgdisk", "-v", target.Node()}).output;
        EXPECT_NE(verdict.find("No problems found"), std::string::npos) << verdict;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Images, LoopFit,
    testing::Values(
        LoopFitCase{"MbrOneMiBSmaller",
                    "dos",
                    {{2048, 40960}, {43008, 16384}},
                    0,
                    31 * kMiB,
                    kExitComplete,
                    "The last 1048576 bytes of the image, which are unused, were left out"},
        LoopFitCase{"GptTwoMiBSmaller",
                    "gpt",
                    {{2048, 40960}, {43008, 16384}},
                    0,
                    30 * kMiB,
                    kExitComplete,
                    "The last 2097152 bytes of the image, which are unused, were left out"},
        LoopFitCase{"GptPartitionInTheWay",
                    "gpt",
                    {{2048, 40960}, {43008, 16384}},
                    0,
                    29 * kMiB,
                    kExitFailed,
                    "; partition 2 of the image's GPT ends at byte 30408704, past the target's "
                    "last usable sector"},
        LoopFitCase{"ZerosPastTheEnd", "", {{0, 40960}}, 0, 31 * kMiB, kExitComplete, "Verified."},
        LoopFitCase{"DataPastTheEnd",
                    "",
                    {{0, 40960}},
                    31 * kMiB + 4097,
                    31 * kMiB,
                    kExitFailed,
                    "the image holds data past the target's end, first at image byte "
                    "32509953"},
        // The tail of a compressed image is read decoded.
        LoopFitCase{"ZstdZerosPastTheEnd",
                    "",
                    {{0, 40960}},
                    0,
                    31 * kMiB,
                    kExitComplete,
                    "The last 1048576 bytes of the image, which are unused, were left out",
                    true},
        LoopFitCase{"ZstdDataPastTheEnd",
                    "",
                    {{0, 40960}},
                    31 * kMiB + 4097,
                    31 * kMiB,
                    kExitFailed,
                    "the image holds data past the target's end, first at image byte 32509953",
                    true}));

}  // namespace
