// The partition table's verdict on an image written to a target smaller than itself, on images
// that sfdisk partitioned; a GPT fitted to the target must be one that sgdisk finds valid.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/copy/partition_fit.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

using namespace varnel;

namespace {

constexpr std::int64_t kImageSectors = 65536;  // 32 MiB

struct VerdictCase {
    const char* name;
    std::string table;          // sfdisk's script; empty for no table
    std::int64_t imageSectors;  // the image as it is given: its file cut to that many sectors
    std::int64_t targetSectors;
    enum { None, Fits, Refused } verdict;
    std::string reason;  // part of it
};

void PrintTo(const VerdictCase& c, std::ostream* os) {
    *os << c.name;
}

class PartitionFitTest : public testing::TestWithParam<VerdictCase> {};

TEST_P(PartitionFitTest, JudgesByTheTable) {
    for (const char* tool : {"sfdisk", "sgdisk"}) {
        if (RunCommand({"sh", "-c", std::string("command -v ") + tool}).exitCode != 0) {
            GTEST_SKIP() << "the tool " << tool << " is missing";
        }
    }
    const VerdictCase& c = GetParam();
    const TempDir folder;
    const std::string image = folder.WriteFile("image.img", "");
    std::filesystem::resize_file(image, kImageSectors * 512);
    if (!c.table.empty()) {
        ASSERT_EQ(RunCommand({"sfdisk", "-q", image}, folder.WriteFile("table", c.table)).exitCode,
                  0);
    }
    std::filesystem::resize_file(image, c.imageSectors * 512);
    std::string bytes = ReadWholeFile(image);
    const std::string head = bytes.substr(0, static_cast<std::size_t>(kPartitionTableBytes));

    const std::optional<PartitionFit> fit =
        FitByPartitionTable({reinterpret_cast<const std::uint8_t*>(head.data()), head.size()},
                            c.imageSectors, c.targetSectors);

    if (c.verdict == VerdictCase::None) {
        EXPECT_FALSE(fit.has_value()) << fit->reason;
        return;
    }
    ASSERT_TRUE(fit.has_value());
    EXPECT_EQ(fit->fits, c.verdict == VerdictCase::Fits);
    EXPECT_NE(fit->reason.find(c.reason), std::string::npos) << fit->reason;
    if (!fit->fits || c.table.find("gpt") == std::string::npos) {
        EXPECT_TRUE(fit->patches.empty());
        return;
    }
    // The image as the target holds it: its first sectors, the patches laid over them.
    bytes.resize(static_cast<std::size_t>(c.targetSectors * 512));
    for (const SectorPatch& patch : fit->patches) {
        bytes.replace(static_cast<std::size_t>(patch.sector * 512), 512,
                      reinterpret_cast<const char*>(patch.bytes.data()), 512);
    }
    const std::string fitted = folder.WriteFile("fitted.img", bytes);
    const std::string verdict = RunCommand({"sgdisk", "-v", fitted}).output;
    EXPECT_NE(verdict.find("No problems found"), std::string::npos) << verdict;
    const std::string dump = RunCommand({"sfdisk", "--dump", fitted}).output;
    EXPECT_NE(dump.find("last-lba: " + std::to_string(c.targetSectors - 34)), std::string::npos)
        << dump;
}

const std::string kMbr = "label: dos\nstart=2048, size=40960\nstart=43008, size=16384\n";
const std::string kGpt = "label: gpt\nstart=2048, size=40960\nstart=43008, size=16384\n";

INSTANTIATE_TEST_SUITE_P(
    Tables, PartitionFitTest,
    testing::Values(
        VerdictCase{"MbrEndsAtTheEnd", kMbr, kImageSectors, 59392, VerdictCase::Fits,
                    "every partition of the image's MBR ends within the first 29.0 MB"},
        VerdictCase{"MbrEndsAfter", kMbr, kImageSectors, 59391, VerdictCase::Refused,
                    "partition 2 of the image's MBR ends at byte 30408704, past the target's end"},
        VerdictCase{"GptEndsAtLastUsable", kGpt, kImageSectors, 59425, VerdictCase::Fits,
                    "the GPT's backup is written at the target's end"},
        VerdictCase{"GptEndsAfterLastUsable", kGpt, kImageSectors, 59424, VerdictCase::Refused,
                    "partition 2 of the image's GPT ends at byte 30408704, past the target's "
                    "last usable sector"},
        // An image cut short: its table describes a larger disk, and says nothing of it.
        VerdictCase{"MbrOfALargerDisk", kMbr, 50000, 40000, VerdictCase::None, ""},
        VerdictCase{"GptOfALargerDisk", kGpt, 50000, 40000, VerdictCase::None, ""},
        VerdictCase{"NoTable", "", kImageSectors, 40000, VerdictCase::None, ""}));

}  // namespace
