#include "engine/job/imaging_job.h"

#include "engine/errors.h"
#include "engine/format.h"
#include "engine/job/copy_job.h"
#include "engine/job/job_plan.h"
#include "engine/job/job_report.h"
#include "engine/job/several_targets_job.h"
#include "engine/job/target_fit.h"
#include "engine/job/target_question.h"
#include "engine/job/window_services.h"
#include "engine/verify/read_back.h"
#include "engine/verify/verify_text.h"

namespace varnel {

namespace {

// Locks the window's controls for the job and unlocks them however the job ends.
class ControlsLock {
  public:
    explicit ControlsLock(WindowServices& window) : window_(window) { window_.DisableControls(); }
    ~ControlsLock() { window_.EnableControls(); }
    ControlsLock(const ControlsLock&) = delete;
    ControlsLock& operator=(const ControlsLock&) = delete;

  private:
    WindowServices& window_;
};

// The job from its plan on: the checks, the sector size found, the questions before a device is
// overwritten (see ConfirmTarget), the copy. `map` follows the copy. False when the user declined.
bool RunPlan(WindowServices& window, CopyPlan& plan, RescueMap& map, JobOutcome& outcome) {
    CheckPlan(plan);
    map = plan.startingMap;
    if (!plan.sectorSizeFound.empty()) {
        window.ShowFinding(plan.sectorSizeFound, plan.layout.sectorSize);
    }
    if (!ConfirmTarget(window, plan)) {
        return false;
    }
    map = plan.startingMap;
    outcome.copy = RunPlannedCopy(window, plan, map);
    return true;
}

// Writes the job's report when the inputs ask for one: the reason when it could not be
// written, otherwise nothing.
std::string WriteReport(const JobInputs& inputs, const JobReport& report) {
    if (inputs.ReportPath.empty()) {
        return "";
    }
    try {
        WriteTextFile(inputs.ReportPath, JobReportText(report));
    } catch (const Exception& error) {
        return error.Message();
    }
    return "";
}

}  // namespace

JobOutcome RunImagingJob(WindowServices& window) {
    JobOutcome outcome;
    outcome.started = std::chrono::system_clock::now();
    ControlsLock lock(window);
    const JobInputs inputs = window.ReadJobInputs();
    if (!CheckEndpoints(window, inputs.SourceFieldText, inputs.TargetFieldText) ||
        inputs.SourcePath.empty() || inputs.TargetPath.empty()) {
        return outcome;
    }
    if (!inputs.MoreTargetPaths.empty()) {
        RunJobToTargets(window, inputs, outcome);
        return outcome;
    }
    std::optional<CopyPlan> plan = PlanJob(inputs);
    if (!plan) {
        outcome.kind = JobOutcome::Kind::NoSectorSize;
        window.ShowCompletion(CompletionMessage(outcome.copy));
        return outcome;
    }
    if (!inputs.ReportPath.empty()) {
        CheckReportIsApart(inputs.ReportPath, *plan);
    }
    RescueMap map = plan->startingMap;
    try {
        if (!RunPlan(window, *plan, map, outcome)) {
            outcome.kind = JobOutcome::Kind::Declined;
            return outcome;
        }
    } catch (const Exception& error) {
        // The report of a failed job; a report that cannot be written leaves the failure as
        // what the user sees.
        WriteReport(inputs, {*plan, map, nullptr, error.Message(),
                             dynamic_cast<const EVerifyError*>(&error) != nullptr, outcome.started,
                             std::chrono::system_clock::now()});
        throw;
    }
    outcome.kind = JobOutcome::Kind::Copied;
    outcome.ended = std::chrono::system_clock::now();
    outcome.reportError =
        WriteReport(inputs, {*plan, map, &outcome.copy, "", false, outcome.started, outcome.ended});
    // A stopped copy is not complete: the front end says where it stopped.
    if (!outcome.copy.stopped) {
        window.ShowCompletion(CompletionMessage(outcome.copy));
    }
    return outcome;
}

void RequestStop(WindowServices& window) {
    window.StopRequested() = true;
}

void RequestPause(WindowServices& window) {
    window.PauseRequested() = true;
}

bool CheckEndpoints(WindowServices& window, const std::string& sourceField,
                    const std::string& targetField) {
    if (sourceField.empty() || targetField.empty()) {
        window.ShowMessage("数据源或者数据目标没有填写!");
        return false;
    }
    return true;
}

namespace {

// The line about unreadable sectors that follows the ending of a copy; empty when there were
// none.
std::string UnreadableLine(const CopyResult& result) {
    if (result.unreadableSectors == 1) {
        return "\n1 unreadable sector was written as zeros.";
    }
    if (result.unreadableSectors > 1) {
        return Format("\n%lld unreadable sectors were written as zeros.",
                      static_cast<long long>(result.unreadableSectors));
    }
    return "";
}

// The line about sectors whose protection tuple did not match their data; empty when none.
std::string FailedCheckLine(const CopyResult& result) {
    if (result.failedChecks == 1) {
        return Format("\n1 sector failed its protection check, at source byte %lld.",
                      static_cast<long long>(result.firstFailedCheck));
    }
    if (result.failedChecks > 1) {
        return Format(
            "\n%lld sectors failed their protection check, the first at source byte "
            "%lld.",
            static_cast<long long>(result.failedChecks),
            static_cast<long long>(result.firstFailedCheck));
    }
    return "";
}

// The line that says what of the source the image leaves out by design; empty when nothing.
std::string LeftOutLine(const CopyResult& result) {
    if (result.nothingToCopy) {
        return "\nNothing was copied: no whole sector lies between the start offset and the end "
               "of the source.";
    }
    if (result.uncopiedTailBytes == 1) {
        return "\nThe last byte of the source, less than a sector, was not copied.";
    }
    if (result.uncopiedTailBytes > 1) {
        return Format("\nThe last %lld bytes of the source, less than a sector, were not copied.",
                      static_cast<long long>(result.uncopiedTailBytes));
    }
    return "";
}

}  // namespace

std::string CompletionMessage(const CopyResult& result) {
    return "Disk image complete!" + UnreadableLine(result) + FailedCheckLine(result) +
           LeftOutLine(result) + FitLine(result) + VerifyLine(result);
}

std::string StoppedMessage(const CopyResult& result, const std::string& target) {
    const std::string reason = result.stopReason.empty() ? "" : result.stopReason + "\n";
    return reason +
           Format("Stopped at source byte %lld; %lld bytes were written to \"%s\".",
                  static_cast<long long>(result.sourcePosition),
                  static_cast<long long>(result.bytesWritten), target.c_str()) +
           UnreadableLine(result) + FailedCheckLine(result);
}

}  // namespace varnel
