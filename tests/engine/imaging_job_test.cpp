/*
 * Runs RunImagingJob against a fake window over temporary files and mapped disks, one case per
 * flow: missing endpoints, copies into files and devices, bad start texts, endpoints that cannot
 * be opened, device questions and sizes, a stop, and unreadable or unwritable spots. Each case
 * fixes the outcome kind or the start of the raised message, the boxes shown, the number of
 * questions and the checked file's bytes afterwards. Every run, raising or not, must disable the
 * controls once at first, enable them once at last and leave the gauge at zero. The message
 * builders and the stop and pause requests are also checked on their own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/job/imaging_job.h"
#include "support/fake_window.h"
#include "support/image_files.h"
#include "support/scoped_device_map.h"
#include "support/scoped_fault_plan.h"
#include "support/temp_dir.h"

using namespace varnel;

namespace {

using Kind = JobOutcome::Kind;
// The warning box for a missing source or target; every case that shows it ends with NothingToDo.
constexpr const char* kWarning = "数据源或者数据目标没有填写!";
constexpr const char* kComplete = "Disk image complete!";
// The completion of a copy of the job's source: its last 1000 bytes are less than a sector.
constexpr const char* kCompleteTail =
    "Disk image complete!\nThe last 488 bytes of the source, less than a sector, were not copied.";
// Cases that call DiskTarget point this device name at their own test file through the device map.
constexpr const char* kDisk0 = "\\\\.\\PhysicalDrive0";

struct Job {
    TempDir folder;
    FakeWindow window;
    // 2 * 262144 + 1000 = 525288 bytes: two 262144-byte chunks and 1000 more, of which one
    // 512-byte sector is copied. That makes 524800 bytes copied and 488 left over, as
    // kCompleteTail says.
    std::string sourceBytes = Pattern(2 * 262144 + 1000);
    std::string before = Pattern(3000, 9);  // what the target file holds before the job
    std::string source = folder.WriteFile("source.img", sourceBytes);
    std::string target = folder.WriteFile("target.img", before);
    // Starts as the target file; DiskTarget and the cases with a missing endpoint point it
    // elsewhere.
    std::string written = target;  // the file whose bytes the case checks
    // A case installs a device map or a fault plan only when it needs one, and each lasts as long
    // as the Job, through the run and the checks.
    std::optional<ScopedDeviceMap> devices;
    std::optional<ScopedFaultPlan> faults;

    // Both endpoints chosen as files, fields filled, 512-byte sectors from 0.
    void Choose(const std::string& sourcePath, const std::string& targetPath) {
        // TargetIsFile, the sector size and the start text are left alone; cases that need them
        // set them after calling Choose.
        window.inputs.SourcePath = sourcePath;
        window.inputs.TargetPath = targetPath;
        window.inputs.SourceFieldText = sourcePath;
        window.inputs.TargetFieldText = targetPath;
    }
    // PhysicalDrive0 is a file of `size` bytes of the test's own.
    void DiskTarget(std::size_t size) {
        // The disk's earlier bytes are kept in before, so cases that must not write compare
        // against them.
        before = Pattern(size, 5);
        written = folder.WriteFile("disk0.img", before);
        // The device map holds only this file, which the job then reaches under kDisk0.
        devices.emplace(DisksOnly({written}));
        Choose(source, kDisk0);
    }
};

struct JobCase {
    const char* name;
    std::function<void(Job&)> setup;
    std::optional<Kind> kind;           // nothing: the job raises
    std::string error;                  // beginning of the raised message
    std::vector<std::string> messages;  // boxes shown, in order
    // How many device questions the window was asked.
    int questions;
    // The checked file afterwards; nothing when it must not exist.
    std::function<std::optional<std::string>(const Job&)> after;
};

void PrintTo(const JobCase& c, std::ostream* os) {
    *os << c.name;
}

// kUntouched expects the earlier bytes, kEmpty a file emptied by creation, and kCopied the source
// laid from offset 0 in 512-byte sectors over before. kFirstChunk expects only the first 262144
// bytes, and kNoFile expects no file at all.
const auto kUntouched = [](const Job& j) { return std::optional<std::string>(j.before); };
const auto kEmpty = [](const Job&) { return std::optional<std::string>(""); };
const auto kCopied = [](const Job& j) {
    return std::optional<std::string>(ExpectedTarget(j.sourceBytes, 0, 512, j.before));
};
const auto kFirstChunk = [](const Job& j) {
    return std::optional<std::string>(j.sourceBytes.substr(0, 262144));
};
const auto kNoFile = [](const Job&) { return std::optional<std::string>(); };

class ImagingJob : public testing::TestWithParam<JobCase> {};

TEST_P(ImagingJob, RunsItsFlowAndUnlocks) {
    const JobCase& c = GetParam();
    Job job;
    c.setup(job);
    // A raised Exception ends the run too; only its message prefix is compared, and the window
    // checks below hold for both endings.
    try {
        const JobOutcome outcome = RunImagingJob(job.window);
        ASSERT_TRUE(c.kind.has_value()) << "the job ended without the error " << c.error;
        EXPECT_EQ(outcome.kind, *c.kind);
    } catch (const Exception& e) {
        ASSERT_FALSE(c.kind.has_value()) << e.Message();
        EXPECT_EQ(e.Message().substr(0, c.error.size()), c.error) << e.Message();
    }
    EXPECT_EQ(job.window.messages, c.messages);
    EXPECT_EQ(static_cast<int>(job.window.questions.size()), c.questions);
    // Whatever the flow, the controls are disabled exactly once, as the first event, and enabled
    // exactly once, as the last.
    ASSERT_FALSE(job.window.events.empty());
    EXPECT_EQ(job.window.events.front(), "DisableControls");
    EXPECT_EQ(job.window.events.back(), "EnableControls");
    EXPECT_EQ(job.window.EventsStartingWith("DisableControls").size(), 1u);
    EXPECT_EQ(job.window.EventsStartingWith("EnableControls").size(), 1u);
    // The gauge is reset to 0 after every ending, including a raised one.
    EXPECT_EQ(job.window.Gauge().Progress(), 0);
    const std::optional<std::string> expected = c.after(job);
    if (expected) {
        EXPECT_EQ(ReadWholeFile(job.written), *expected);
    } else {
        EXPECT_FALSE(std::filesystem::exists(job.written));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Flows, ImagingJob,
    testing::Values(
        JobCase{"NeitherEndpoint", [](Job&) {}, Kind::NothingToDo, "", {kWarning}, 0, kUntouched},
        JobCase{"OnlySource",
                [](Job& j) { j.Choose(j.source, ""); },
                Kind::NothingToDo,
                "",
                {kWarning},
                0,
                kUntouched},
        // A field emptied after the choice ends the job after the warning: nothing written.
        JobCase{"EmptySourceFieldTextBothChosen",
                [](Job& j) {
                    // The path stays chosen and only the field text is emptied, which alone brings
                    // the warning.
                    j.Choose(j.source, j.target);
                    j.window.inputs.TargetIsFile = true;
                    j.window.inputs.SourceFieldText.clear();
                },
                Kind::NothingToDo,
                "",
                {kWarning},
                0,
                kUntouched},
        JobCase{"EmptyTargetFieldTextBothChosen",
                [](Job& j) {
                    j.Choose(j.source, j.target);
                    j.window.inputs.TargetIsFile = true;
                    j.window.inputs.TargetFieldText.clear();
                },
                Kind::NothingToDo,
                "",
                {kWarning},
                0,
                kUntouched},
        JobCase{"CopyIntoExistingFile",
                [](Job& j) { j.Choose(j.source, j.target); },
                Kind::Copied,
                "",
                {kCompleteTail},
                0,
                kCopied},
        JobCase{"NoSectorSizeCreatesTheFile",
                [](Job& j) {
                    // With a sector size of 0 the target file is still emptied and the completion
                    // box shown, but no bytes are copied.
                    j.Choose(j.source, j.target);
                    j.window.inputs.TargetIsFile = true;
                    j.window.inputs.SectorSize = 0;
                },
                Kind::NoSectorSize,
                "",
                {kComplete},
                0,
                kEmpty},
        JobCase{"BadStartTextAfterMeasuring",
                [](Job& j) {
                    // With TargetIsFile set, the file ends empty even though the start text is
                    // refused. EmptyStartText, which leaves TargetIsFile alone, keeps the file
                    // untouched.
                    j.Choose(j.source, j.target);
                    j.window.inputs.TargetIsFile = true;
                    j.window.inputs.StartText = "12a";
                },
                std::nullopt,
                "'12a' is not a valid integer value",
                {},
                0,
                kEmpty},
        JobCase{"EmptyStartText",
                [](Job& j) {
                    j.Choose(j.source, j.target);
                    j.window.inputs.StartText = "";
                },
                std::nullopt,
                "'' is not a valid integer value",
                {},
                0,
                kUntouched},
        JobCase{"NegativeStart",
                [](Job& j) {
                    // A negative start is refused before the device question: no question is asked
                    // and the disk is untouched.
                    j.DiskTarget(1 << 20);
                    j.window.inputs.StartText = "-512";
                },
                std::nullopt,
                "Start offset -512 is negative",
                {},
                0,
                kUntouched},
        JobCase{
            "HexStartAndSector520",
            [](Job& j) {
                j.Choose(j.source, j.target);
                j.window.inputs.TargetIsFile = true;
                // 0x200 is read as hex, so the copy starts at 512. The 524776 bytes after it make
                // 1009 sectors of 520 bytes (524680) with 96 left over, as the box says.
                j.window.inputs.StartText = "0x200";
                j.window.inputs.SectorSize = 520;
            },
            Kind::Copied,
            "",
            {"Disk image complete!\nThe last 96 bytes of the source, less than a sector, were not "
             "copied."},
            0,
            [](const Job& j) {
                return std::optional<std::string>(ExpectedTarget(j.sourceBytes, 512, 520, ""));
            }},
        JobCase{"SourceCannotBeOpened",
                [](Job& j) {
                    // The target path is new and the source is missing, so opening the source
                    // fails and no target file may appear.
                    j.written = j.folder.File("new.img");
                    j.Choose(j.folder.File("missing.img"), j.written);
                    j.window.inputs.TargetIsFile = true;
                },
                std::nullopt,
                "Cannot open file \"",
                {},
                0,
                kNoFile},
        JobCase{"TargetCannotBeOpened",
                [](Job& j) {
                    // Without TargetIsFile, the missing target is not created: opening it fails
                    // and no file appears.
                    j.written = j.folder.File("missing.img");
                    j.Choose(j.source, j.written);
                },
                std::nullopt,
                "Cannot open file \"",
                {},
                0,
                kNoFile},
        JobCase{"DeviceDeclined",
                [](Job& j) { j.DiskTarget(1 << 20); },
                Kind::Declined,
                "",
                {},
                1,
                kUntouched},
        JobCase{"DeviceAccepted",
                [](Job& j) {
                    // Yes to the one device question.
                    j.DiskTarget(1 << 20);
                    j.window.answers = {true};
                },
                Kind::Copied,
                "",
                {kCompleteTail},
                1,
                kCopied},
        JobCase{"DeviceTooSmall",
                [](Job& j) {
                    // A 4096-byte disk cannot take the 524800 bytes the copy needs, and it is
                    // refused without a question.
                    j.DiskTarget(4096);
                    j.window.answers = {true};
                },
                std::nullopt,
                "Target \"\\\\.\\PhysicalDrive0\" is too small: the image needs 524800 bytes, "
                "the target holds 4096 bytes",
                {},
                0,
                kUntouched},
        // Two disks of one model: a target of exactly the image's size takes it; one sector
        // less does not.
        JobCase{"DeviceOfExactlyTheImageSize",
                [](Job& j) {
                    // 524800 bytes is exactly what the copy writes, so this disk fits.
                    j.DiskTarget(524800);
                    j.window.answers = {true};
                },
                Kind::Copied,
                "",
                {kCompleteTail},
                1,
                kCopied},
        JobCase{"DeviceOneSectorTooSmall",
                [](Job& j) {
                    // One 512-byte sector less than the copy needs is refused.
                    j.DiskTarget(524800 - 512);
                    j.window.answers = {true};
                },
                std::nullopt,
                "Target \"\\\\.\\PhysicalDrive0\" is too small: the image needs 524800 bytes, "
                "the target holds 524288 bytes",
                {},
                0,
                kUntouched},
        // A stopped copy is not complete: the front end reports where it stopped.
        JobCase{"StoppedShowsNoCompletion",
                [](Job& j) {
                    j.Choose(j.source, j.target);
                    // The stop flag is raised on the first call of the window's message
                    // processing. Only the first 262144-byte chunk reaches the target, and no box
                    // is shown.
                    j.window.onProcessMessages = [&j](int n) { j.window.stop = n == 1; };
                },
                Kind::Copied,
                "",
                {},
                0,
                kFirstChunk},
        JobCase{
            "UnreadableSectorCounted",
            [](Job& j) {
                j.Choose(j.source, j.target);
                FaultPlan plan;
                // Source bytes 1024 to 1025 lie in sector 2 (1024 / 512), which is written as
                // zeros: the {2} given to ExpectedTarget.
                plan.badReads.push_back({j.source, 1024, 1025});
                j.faults.emplace(plan);
            },
            Kind::Copied,
            "",
            {"Disk image complete!\n1 unreadable sector was written as zeros.\nThe last 488 bytes "
             "of the source, less than a sector, were not copied."},
            0,
            [](const Job& j) {
                return std::optional<std::string>(
                    ExpectedTarget(j.sourceBytes, 0, 512, j.before, {2}));
            }},
        JobCase{"WriteFailureHasNoCompletion",
                [](Job& j) {
                    j.Choose(j.source, j.target);
                    FaultPlan plan;
                    // Writing at byte 262144 of the target fails, so only the first chunk is there
                    // when the job raises.
                    plan.badWrites.push_back({j.target, 262144});
                    j.faults.emplace(plan);
                },
                std::nullopt,
                "Cannot write file \"",
                {},
                0,
                kFirstChunk}),
    [](const testing::TestParamInfo<JobCase>& info) { return std::string(info.param.name); });

// A disk of 3 << 20 = 3145728 bytes is shown as 3.0 MB with its exact byte count. With no answer
// queued, the job ends at the question, as in DeviceDeclined.
TEST(ImagingJobQuestion, NamesTheDeviceAndItsSize) {
    Job job;
    job.DiskTarget(3 << 20);
    RunImagingJob(job.window);
    ASSERT_EQ(job.window.questions.size(), 1u);
    EXPECT_EQ(job.window.questions[0],
              "目标 \\\\.\\PhysicalDrive0 上的所有数据将被覆盖。\n"
              "大小: 3.0 MB (3145728 字节)\n"
              "是否继续?");
}

// The unreadable-sector count adds a second line only when it is nonzero.
TEST(StoppedMessage, SaysWhereTheCopyStoppedAndWhatWasWritten) {
    CopyResult result;
    result.stopped = true;
    result.sourcePosition = 262144;
    result.bytesWritten = 262144;
    EXPECT_EQ(StoppedMessage(result, "/tmp/a.img"),
              "Stopped at source byte 262144; 262144 bytes were written to \"/tmp/a.img\".");
    result.unreadableSectors = 2;
    EXPECT_EQ(StoppedMessage(result, "/tmp/a.img"),
              "Stopped at source byte 262144; 262144 bytes were written to \"/tmp/a.img\".\n"
              "2 unreadable sectors were written as zeros.");
}

// Zero adds no line, one takes the singular, and any other count the plural.
TEST(CompletionMessage, CountsUnreadableSectors) {
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "Disk image complete!"},
        {1, "Disk image complete!\n1 unreadable sector was written as zeros."},
        {37, "Disk image complete!\n37 unreadable sectors were written as zeros."},
    };
    for (const auto& [count, text] : cases) {
        CopyResult result;
        result.unreadableSectors = count;
        EXPECT_EQ(CompletionMessage(result), text);
    }
}

// Each request sets only its own flag and records no window event.
TEST(RequestButtons, OnlySetTheirFlag) {
    FakeWindow window;
    RequestStop(window);
    EXPECT_TRUE(window.stop);
    EXPECT_FALSE(window.pause);
    window.stop = false;
    RequestPause(window);
    EXPECT_TRUE(window.pause);
    EXPECT_FALSE(window.stop);
    EXPECT_TRUE(window.events.empty());
}

}  // namespace
