// The report a job writes where its inputs say, however it ends, and the hash file line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/job/imaging_job.h"
#include "engine/job/job_report.h"
#include "support/fake_window.h"
#include "support/image_files.h"
#include "support/scoped_fault_plan.h"
#include "support/temp_dir.h"

using namespace varnel;

namespace {

// Fixture for one job: a 3 MiB source of 3145728 bytes, which is 6144 sectors of 512, copied into
// an image file beside its report. Members initialise in declaration order, so the folder exists
// before WriteFile runs and sourceBytes is filled before source writes it.
struct ReportJob {
    TempDir folder;
    FakeWindow window;
    std::string sourceBytes = Pattern(3 << 20);
    std::string source = folder.WriteFile("source.img", sourceBytes);
    std::string target = folder.File("target.img");
    std::string report = folder.File("target.img.txt");
    // Empty unless a case installs a plan; it lives as long as the job, so the plan stays in force
    // through RunImagingJob.
    std::optional<ScopedFaultPlan> faults;

    ReportJob() {
        JobInputs& inputs = window.inputs;
        // The chained assignment gives the path and the field text the same value, so the job sees
        // one consistent source.
        inputs.SourcePath = inputs.SourceFieldText = source;
        inputs.TargetPath = inputs.TargetFieldText = target;
        inputs.TargetIsFile = true;
        inputs.ReportPath = report;
    }
    void Faults(const FaultPlan& plan) { faults.emplace(plan); }
};

// Splits on '\n' and keeps only lines that end in a newline; text after the last newline is
// dropped, and an empty text gives no lines.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
        lines.push_back(text.substr(from, end - from));
    }
    return lines;
}

// The lines of the report, each a label padded to one column and its value.
TEST(JobReport, TellsHowTheJobEndedAndWhatTheImageHolds) {
    // setup changes the fresh job before it runs; fails says whether RunImagingJob must throw.
    struct Case {
        const char* name;
        std::function<void(ReportJob&)> setup;
        bool fails;
        std::vector<std::string> lines;  // lines the report holds, in this order
    };
    // In the stopped case, stop is set on the first ProcessMessages call, after one chunk of
    // 262144 bytes (512 sectors), which leaves 6144 - 512 = 5632 sectors.
    const Case cases[] = {
        {"complete with an unreadable sector and the hash",
         [](ReportJob& j) {
             j.window.inputs.Hash = true;
             FaultPlan plan;
             // One unreadable 512-byte sector at 1 MiB: copied is 3145728 - 512 = 3145216 bytes
             // (6143 sectors), yet all 3145728 bytes are written, since the bad sector goes in as
             // zeros.
             plan.badReads.push_back({j.source, 1 << 20, (1 << 20) + 512});
             j.Faults(plan);
         },
         false,
         {"Result:               complete",
          "Source sector size:   512 bytes, of which the image holds the first 512 of each",
          "Start:                source byte 0", "Image size:           3.0 MB (3145728 bytes)",
          "Bytes copied:         3145216 (6143 sectors)", "Written by this run:  3145728 bytes",
          "Unreadable sectors:   1 (written to the image as zeros)",
          "  source bytes 1048576 to 1049087 (1 sector)", "Verify:               not asked for"}},
        {"stopped",
         [](ReportJob& j) { j.window.onProcessMessages = [&j](int n) { j.window.stop = n == 1; }; },
         false,
         {"Result:               stopped at source byte 262144",
          "Bytes copied:         262144 (512 sectors)", "Not copied yet:       5632 sectors",
          "Unreadable sectors:   0 (written to the image as zeros)",
          "SHA-256:              not asked for"}},
        {"failed",
         [](ReportJob& j) {
             j.window.inputs.Hash = true;
             FaultPlan plan;
             // A write that fails at target byte 1 MiB leaves 1048576 bytes (2048 sectors) copied.
             // The job throws, so no hash is computed.
             plan.badWrites.push_back({j.target, 1 << 20});
             j.Faults(plan);
         },
         true,
         {"Bytes copied:         1048576 (2048 sectors)",
          "SHA-256:              not computed: the image is not complete"}},
        {"verified, the last 512 bytes of 520-byte sectors from byte 1000",
         [](ReportJob& j) {
             j.window.inputs.Verify = true;
             j.window.inputs.SectorSize = 520;
             j.window.inputs.DataInSector = SectorData::Last;
             // With start 1000 and sectors of 520, 3145728 - 1000 = 3144728 bytes follow; 6047
             // sectors take 3144440 of them, so 288 are left out.
             j.window.inputs.StartText = "1000";
         },
         false,
         {"Result:               complete",
          "Source sector size:   520 bytes, of which the image holds the last 512 of each",
          "Start:                source byte 1000",
          "Left out:             the last 288 bytes of "
          "the source, less than a sector",
          "Verify:               passed: the image reads back as written"}},
    };
    // Each case builds a fresh ReportJob, so files and fault plans never carry over from one case
    // to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportJob job;
        c.setup(job);
        std::string failure;
        // A thrown job is caught so its report can still be checked; an empty message counts as
        // success.
        try {
            RunImagingJob(job.window);
        } catch (const Exception& error) {
            failure = error.Message();
        }
        EXPECT_EQ(!failure.empty(), c.fails) << failure;
        // The report must exist whether or not the job threw.
        const std::string report = ReadWholeFile(job.report);
        const std::vector<std::string> lines = LinesOf(report);
        // Asserting more than 12 lines keeps the fixed indices below in range.
        ASSERT_GT(lines.size(), 12u) << report;
        EXPECT_EQ(lines[0], "Varnel disk image report");
        if (c.fails) {
            // For a failed job, the result line carries the exception's message word for word.
            EXPECT_EQ(lines[2], "Result:               failed: " + failure);
        }
        EXPECT_EQ(lines[3], "Source:               " + job.source + " (image file)");
        EXPECT_EQ(lines[4], "  Size:               3.0 MB (3145728 bytes)");
        EXPECT_EQ(lines[5], "Target:               " + job.target + " (image file)");
        for (const char* label : {"Started:", "Ended:"}) {
            // Labels are padded to column 22; for example, "Started:" has 8 characters and takes
            // 14 spaces.
            const std::string prefix =
                std::string(label) + std::string(22 - std::strlen(label), ' ');
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                    [&](const std::string& line) {
                                        // Matches a 19-character value that begins with "20", and
                                        // each label must appear exactly once.
                                        return line.rfind(prefix + "20", 0) == 0 &&
                                               line.size() == prefix.size() + 19;
                                    }),
                      1)
                << label;
        }
        auto at = lines.begin();
        for (const std::string& line : c.lines) {
            // Searching from the last match makes the expected lines appear in order.
            at = std::find(at, lines.end(), line);
            EXPECT_NE(at, lines.end()) << "missing or out of order: " << line << "\n" << report;
            // After a miss the search restarts from the beginning, so the remaining lines are
            // still checked.
            at = at == lines.end() ? lines.begin() : at;
        }
    }
}

// A report that cannot be written leaves the job's outcome as it was, and says why.
TEST(JobReport, AReportThatCannotBeWrittenIsToldNotRaised) {
    ReportJob job;
    // The folder "missing" is never created, so the report file cannot be opened.
    job.window.inputs.ReportPath = job.folder.File("missing/report.txt");
    const JobOutcome outcome = RunImagingJob(job.window);
    // The copy's outcome survives; the report's failure only fills reportError.
    EXPECT_EQ(outcome.kind, JobOutcome::Kind::Copied);
    EXPECT_EQ(outcome.reportError.rfind("Cannot create file \"", 0), 0u) << outcome.reportError;
    EXPECT_EQ(ReadWholeFile(job.target), job.sourceBytes);
}

// The line is the hash, two spaces and the file name with any '/' or '\\' folder stripped, then a
// newline; a space inside a folder name does not matter.
TEST(HashFileLine, NamesTheImageWithoutItsFolder) {
    const std::string sha256(64, 'a');
    EXPECT_EQ(HashFileLine(sha256, "/img/line 3/a.img"), sha256 + "  a.img\n");
    EXPECT_EQ(HashFileLine(sha256, "D:\\img\\a.img"), sha256 + "  a.img\n");
    EXPECT_EQ(HashFileLine(sha256, "a.img"), sha256 + "  a.img\n");
}

}  // namespace
