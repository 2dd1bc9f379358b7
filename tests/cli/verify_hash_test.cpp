// --verify and --hash: the verify's verdict and exit status, and a hash line that sha256sum
// accepts for the image file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_fixture.h"
#include "support/image_files.h"
#include "support/run_command.h"
#include "support/scoped_fault_plan.h"
#include "support/temp_dir.h"

using namespace varnel;

namespace {

using namespace cli_test;

// One run of the tool: the options come first, and the source and target paths are appended in the
// test body. A row with hashLine false must produce exactly `out` on stdout; a row with hashLine
// true must start stdout with `out` and end it with the hash line.
struct VerifyHashCase {
    const char* name;
    std::vector<std::string> options;
    std::int32_t sectorSize;
    bool loseWrites;  // the target loses the writes of sectors 700 to 702
    int status;
    std::string out;            // stdout before the hash line, if any
    std::string errPart;        // part of stderr ("" for an empty stderr)
    bool hashLine;              // a hash line ends stdout
    bool streamTarget = false;  // TARGET is - (the standard output)
};

void PrintTo(const VerifyHashCase& c, std::ostream* os) {
    *os << c.name;
}

class VerifyHashTest : public testing::TestWithParam<VerifyHashCase> {};

TEST_P(VerifyHashTest, ReportsTheVerdictAndTheHash) {
    const VerifyHashCase& c = GetParam();
    const TempDir folder;
    // 1500 sectors plus 100 bytes leaves a tail shorter than one sector: for 512-byte sectors that
    // is 768100 bytes, and the last 100 are reported as not copied.
    const std::string source = Pattern(1500 * static_cast<std::size_t>(c.sectorSize) + 100);
    const std::string in = folder.WriteFile("in.img", source);
    const std::string out = folder.File("out.img");
    FaultPlan plan;
    if (c.loseWrites) {
        // Bytes 358400 to 359936 are sectors 700, 701 and 702 of 512 bytes, so the verify reports
        // 3 differing sectors from target byte 358400; the range is in 512-byte units whatever
        // sectorSize is.
        plan.lostWrites.push_back({out, 700 * 512, 703 * 512});
    }
    ScopedFaultPlan faults(plan);
    std::vector<std::string> args = c.options;
    args.push_back(in);
    // A stream target is given as -, so that row never names out.img.
    args.push_back(c.streamTarget ? "-" : out);

    const auto run = RunImage(args);

    EXPECT_EQ(run.status, c.status) << run.err;
    // An empty errPart demands an empty stderr, not just any stderr.
    if (c.errPart.empty()) {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
    }
    if (!c.hashLine) {
        EXPECT_EQ(run.out, c.out);
        return;
    }
    // rfind at position 0 is a prefix test: it returns 0 only when stdout starts with the expected
    // text.
    ASSERT_EQ(run.out.rfind(c.out, 0), 0u) << run.out;
    const std::string hashLine = run.out.substr(c.out.size());
    // The hash line must equal sha256sum's own output for the target file, path included.
    EXPECT_EQ(hashLine, RunCommand({"sha256sum", out}).output);
    // The line checks the image file later.
    const std::string sums = folder.WriteFile("image.sha256", hashLine);
    // With --status, sha256sum -c prints nothing and exits 0 only when every listed file matches
    // its hash.
    EXPECT_EQ(RunCommand({"sha256sum", "-c", "--status", sums}).exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyHashTest,
    testing::Values(
        VerifyHashCase{"Hash",
                       {"--hash"},
                       512,
                       false,
                       0,
                       "Disk image complete!\nThe last 100 bytes of the source, less than a "
                       "sector, were not copied.\n",
                       "",
                       true},
        VerifyHashCase{"VerifyAndHashS520WithStart",
                       {"--verify", "--hash", "-s", "520", "-o", "1040"},
                       520,
                       false,
                       0,
                       "Disk image complete!\nThe last 100 bytes of the source, less than a "
                       "sector, were not copied.\nVerified.\n",
                       "",
                       true},
        VerifyHashCase{"LostWrites",
                       {"--verify", "--hash"},
                       512,
                       true,
                       1,
                       "",
                       "Verify failed: 3 sectors differ, the first at target byte 358400.\n",
                       false},
        VerifyHashCase{"StreamRefused",
                       {"--verify", "-s", "520"},
                       520,
                       false,
                       1,
                       "",
                       "cannot be verified; nothing was written.",
                       false,
                       true}),
    [](const testing::TestParamInfo<VerifyHashCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
