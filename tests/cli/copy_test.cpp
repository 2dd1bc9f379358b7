// Copies from a file to a new file, and the failures that leave the source untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "cli_fixture.h"
#include "support/image_files.h"
#include "support/scoped_fault_plan.h"
#include "support/temp_dir.h"

using namespace varnel;

namespace {

using namespace cli_test;

// One row: the options given, the sector size and start offset they must lead to, and whether a
// file already sits in the target's place.
struct FileCopyCase {
    std::vector<std::string> options;
    std::int32_t sectorSize;
    std::int64_t start;
    bool targetExists;  // a longer file of that name is there before the copy
};

// Prints the row as its options, plus a note for the row that copies over a longer file.
void PrintTo(const FileCopyCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.options) << (c.targetExists ? " over a longer file" : "");
}

class FileCopyTest : public testing::TestWithParam<FileCopyCase> {};

// A source of 600 sectors and a part-sector: two chunks, the second one short.
TEST_P(FileCopyTest, WritesTheCutSectorsToANewFile) {
    const FileCopyCase& c = GetParam();
    const TempDir folder;
    // 600 sectors plus 100 bytes: 307300 bytes at 512, 312100 at 520.
    const std::string source = Pattern(600 * static_cast<std::size_t>(c.sectorSize) + 100);
    const std::string in = folder.WriteFile("in.img", source);
    const std::string out = folder.File("out.img");
    if (c.targetExists) {
        // A different pattern 4096 bytes longer than the source. The exact comparison below then
        // requires the target to end where the copy ends, not where the old file did.
        folder.WriteFile("out.img", Pattern(source.size() + 4096, 7));
    }
    std::vector<std::string> args = c.options;
    args.push_back(in);
    args.push_back(out);

    const auto run = RunImage(args);

    ASSERT_EQ(run.status, kExitComplete) << run.err;
    // The 100 bytes after the last whole sector are not copied, and the completion says so.
    EXPECT_EQ(run.out,
              "Disk image complete!\nThe last 100 bytes of the source, less than a sector, were "
              "not copied.\n");
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(SameBytes(ReadWholeFile(out), ExpectedTarget(source, c.start, c.sectorSize, "")));
}

// -o 1554 is three 518-byte sectors, and 0x200 is 512 in hex. Each start still leaves 100 bytes
// past the last whole sector: for 518, 600 × 518 + 100 − 1554 = 597 × 518 + 100.
INSTANTIATE_TEST_SUITE_P(
    SectorSizes, FileCopyTest,
    testing::Values(FileCopyCase{{}, 512, 0, false}, FileCopyCase{{"-s", "518"}, 518, 0, false},
                    FileCopyCase{{"-s", "520"}, 520, 0, false},
                    FileCopyCase{{"-s", "522"}, 522, 0, false},
                    FileCopyCase{{"-s", "518", "-o", "1554"}, 518, 1554, false},
                    FileCopyCase{{"-o", "0x200"}, 512, 512, false},
                    FileCopyCase{{"-s", "520"}, 520, 0, true}));

struct FailureCase {
    std::string name;
    std::string target;   // relative to the test's folder
    std::string message;  // part of the error on stderr
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class FileFailureTest : public testing::TestWithParam<FailureCase> {};

// Status 1, the error on stderr, nothing on stdout, and the source as it was.
TEST_P(FileFailureTest, FailsWithoutHarmingTheSource) {
    const FailureCase& c = GetParam();
    const TempDir folder;
    const std::string source = Pattern(3000);
    const std::string in = folder.WriteFile("in.img", source);
    // A hard link is the same file under a second name, so it must be refused as the source even
    // though its path differs.
    std::filesystem::create_hard_link(in, folder.File("link.img"));
    // A folder to name as the target in the last row.
    std::filesystem::create_directory(folder.File("sub"));

    // Only the row named missing source reads none.img, which does not exist; every other row
    // copies in.img.
    const auto run = RunImage(
        {c.name == "missing source" ? folder.File("none.img") : in, folder.File(c.target)});

    EXPECT_EQ(run.status, kExitFailed);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    // The source must keep its 3000 bytes in every row, including the rows that name it as the
    // target.
    EXPECT_TRUE(SameBytes(ReadWholeFile(in), source));
}

INSTANTIATE_TEST_SUITE_P(
    Endpoints, FileFailureTest,
    testing::Values(FailureCase{"missing source", "out.img", "Cannot open file"},
                    FailureCase{"missing folder", "no/out.img", "Cannot create file"},
                    FailureCase{"same file", "in.img", "is the source"},
                    FailureCase{"same file by another path", "./in.img", "is the source"},
                    FailureCase{"hard link", "link.img", "is the source"},
                    FailureCase{"folder", "sub", "\". It is a folder; name an image file in it"}),
    [](const testing::TestParamInfo<FailureCase>& info) {
        std::string name = info.param.name;
        // gtest allows only letters, digits and underscores in parameter names, so spaces become
        // underscores.
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

struct OutcomeCase {
    std::string name;
    // The plan for a copy of a 4-sector source `in` to `out`.
    std::function<FaultPlan(const std::string& in, const std::string& out)> plan;
    int status;
    std::string out;  // all of stdout
    std::string err;  // part of stderr
};

void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << c.name;
}

class CopyOutcomeTest : public testing::TestWithParam<OutcomeCase> {};

// Unreadable sectors still complete (they are reported with the completion text); a target
// that cannot be written or flushed fails.
TEST_P(CopyOutcomeTest, ReportsHowTheCopyEnded) {
    const OutcomeCase& c = GetParam();
    const TempDir folder;
    const std::string in = folder.WriteFile("in.img", Pattern(4 * 512));
    const std::string out = folder.File("out.img");
    // Built from the row with this test's own paths before the run, so the faults apply to these
    // files.
    const ScopedFaultPlan plan(c.plan(in, out));

    const auto run = RunImage({in, out});

    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CopyOutcomeTest,
    testing::Values(OutcomeCase{"unreadable_sector",
                                [](const std::string& in, const std::string&) {
                                    FaultPlan plan;
                                    // Bytes 1024 to 1536 of the source: one 512-byte sector, the
                                    // third. The completion reports it as written as zeros, and
                                    // the exit stays complete.
                                    plan.badReads.push_back({in, 1024, 1536});
                                    return plan;
                                },
                                kExitComplete,
                                "Disk image complete!\n1 unreadable sector was written as zeros.\n",
                                ""},
                    OutcomeCase{"write_error",
                                [](const std::string&, const std::string& out) {
                                    FaultPlan plan;
                                    // A write to the target at byte 1024 fails. The command must
                                    // exit failed with nothing on stdout.
                                    plan.badWrites.push_back({out, 1024});
                                    return plan;
                                },
                                kExitFailed, "", "Cannot write file"},
                    OutcomeCase{"flush_error",
                                [](const std::string&, const std::string& out) {
                                    FaultPlan plan;
                                    // Only the flush of the target fails. No write fails, yet the
                                    // copy must still fail and print no completion.
                                    plan.failFlush.push_back(out);
                                    return plan;
                                },
                                kExitFailed, "", "Cannot flush file"}),
    [](const testing::TestParamInfo<OutcomeCase>& info) { return info.param.name; });

TEST(FolderSourceTest, IsSaidToBeAFolder) {
    const TempDir folder;
    // The test's own folder given as the source.
    const auto run = RunImage({folder.Path(), folder.File("out.img")});
    EXPECT_EQ(run.status, kExitFailed);
    EXPECT_EQ(run.err,
              "Cannot open file \"" + folder.Path() + "\". It is a folder, not a file or a disk\n");
    // The source is checked before the target is made, so no out.img is left behind.
    EXPECT_FALSE(std::filesystem::exists(folder.File("out.img")));
}

// What the image leaves out of the source by design is said after the completion.
struct LeftOutCase {
    const char* name;
    std::size_t sourceBytes;
    std::vector<std::string> options;
    std::string completion;
};

void PrintTo(const LeftOutCase& c, std::ostream* os) {
    *os << c.name;
}

class LeftOutTest : public testing::TestWithParam<LeftOutCase> {};

TEST_P(LeftOutTest, IsSaidAfterTheCompletion) {
    const LeftOutCase& c = GetParam();
    const TempDir folder;
    std::vector<std::string> args = c.options;
    args.push_back(folder.WriteFile("in.img", Pattern(c.sourceBytes)));
    args.push_back(folder.File("out.img"));

    const auto run = RunImage(args);

    // A source with nothing to copy still exits complete; only the completion text differs.
    EXPECT_EQ(run.status, kExitComplete) << run.err;
    EXPECT_EQ(run.out, c.completion);
}

// PartSectorOf520: 1140 = 2 × 520 + 100. OneByte uses the singular wording. A start of 2048 (the
// source's end), a start of 9999 (past it) and an empty source all give the nothing-copied line.
INSTANTIATE_TEST_SUITE_P(
    Sources, LeftOutTest,
    testing::Values(
        LeftOutCase{"WholeSectors", 4 * 512, {}, "Disk image complete!\n"},
        LeftOutCase{"PartSectorOf520",
                    1140,
                    {"-s", "520"},
                    "Disk image complete!\nThe last 100 bytes of the source, less than a sector, "
                    "were not copied.\n"},
        LeftOutCase{"OneByte",
                    4 * 512 + 1,
                    {},
                    "Disk image complete!\nThe last byte of the source, less than a sector, was "
                    "not copied.\n"},
        LeftOutCase{"StartAtTheEnd",
                    4 * 512,
                    {"-o", "2048"},
                    "Disk image complete!\nNothing was copied: no whole sector lies between the "
                    "start offset and the end of the source.\n"},
        LeftOutCase{"StartPastTheEnd",
                    4 * 512,
                    {"-o", "9999"},
                    "Disk image complete!\nNothing was copied: no whole sector lies between the "
                    "start offset and the end of the source.\n"},
        LeftOutCase{"EmptySource",
                    0,
                    {},
                    "Disk image complete!\nNothing was copied: no whole sector lies between the "
                    "start offset and the end of the source.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// --report writes the job's report and leaves stdout as it is; a report that cannot be written
// is said on stderr and fails the command, the image complete.
TEST(ReportTest, GoesWhereTheOptionSays) {
    const TempDir folder;
    const std::string in = folder.WriteFile("in.img", Pattern(600 * 512));
    const std::string out = folder.File("out.img");
    // Both passes copy the same source to the same target; the second pass writes over the first
    // one's copy.
    for (const bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "writable" : "missing folder");
        // The folder missing/ does not exist, so the report cannot be created there.
        const std::string report = folder.File(writable ? "report.txt" : "missing/report.txt");
        const auto run = RunImage({"-q", "--report", report, in, out});
        EXPECT_EQ(run.out, "Disk image complete!\n");
        // 600 whole sectors, so the target equals the source byte for byte whether or not the
        // report was written.
        EXPECT_EQ(ReadWholeFile(out), ReadWholeFile(in));
        if (writable) {
            EXPECT_EQ(run.status, kExitComplete) << run.err;
            EXPECT_EQ(run.err, "");
            // The report starts with its title, a blank line, the result and the source path, the
            // labels padded to one column.
            EXPECT_EQ(
                ReadWholeFile(report).rfind("Varnel disk image report\n\nResult:               "
                                            "complete\nSource:               " +
                                                in,
                                            0),
                0u)
                << ReadWholeFile(report);
        } else {
            // The image is complete, yet the command fails, and the error concerns creating the
            // report.
            EXPECT_EQ(run.status, kExitFailed);
            EXPECT_EQ(run.err.rfind("Cannot create file \"", 0), 0u) << run.err;
        }
    }
}

// A report named as the source or the target is refused before the copy: it would destroy it.
TEST(ReportTest, IsNeitherTheSourceNorTheTarget) {
    const TempDir folder;
    const std::string source = Pattern(600 * 512);
    const std::string in = folder.WriteFile("in.img", source);
    const std::string out = folder.File("out.img");
    // The report is named once as the source and once as the target.
    for (const std::string& report : {in, out}) {
        SCOPED_TRACE(report);
        const auto run = RunImage({"-q", "--report", report, in, out});
        EXPECT_EQ(run.status, kExitFailed);
        EXPECT_EQ(run.err, "The report \"" + report + "\" is the " +
                               (report == in ? "source" : "target") +
                               "; give the report a name of its own.\n");
        // Neither file is touched: the source keeps its bytes and the target is empty.
        EXPECT_EQ(ReadWholeFile(in), source);
        EXPECT_EQ(ReadWholeFile(out), "");
    }
}

TEST(MissingSourceTest, CreatesNoTarget) {
    const TempDir folder;
    const auto run = RunImage({folder.File("none.img"), folder.File("out.img")});
    EXPECT_EQ(run.status, kExitFailed);
    // The source fails to open before any target is made.
    EXPECT_FALSE(std::filesystem::exists(folder.File("out.img")));
}

}  // namespace
