#include "engine/job/imaging_job.h"

#include "engine/errors.h"
#include "engine/format.h"
#include "engine/job/copy_job.h"
#include "engine/job/job_plan.h"
#include "engine/job/several_targets_job.h"
#include "engine/job/target_fit.h"
#include "engine/job/target_question.h"
#include "engine/job/window_services.h"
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

}  // namespace

JobOutcome RunImagingJob(WindowServices& window) {
    JobOutcome outcome;
    ControlsLock lock(window);
    const JobInputs inputs = window.ReadJobInputs();
    CheckEndpoints(window, inputs.SourceFieldText, inputs.TargetFieldText);
    if (inputs.SourcePath.empty() || inputs.TargetPath.empty()) {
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
    CheckPlan(*plan);
    if (!plan->sectorSizeFound.empty()) {
        window.ShowFinding(plan->sectorSizeFound);
    }
    if (!ConfirmTarget(window, *plan)) {
        outcome.kind = JobOutcome::Kind::Declined;
        return outcome;
    }
    outcome.copy = RunPlannedCopy(window, *plan);
    outcome.kind = JobOutcome::Kind::Copied;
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

void CheckEndpoints(WindowServices& window, const std::string& sourceField,
                    const std::string& targetField) {
    if (sourceField.empty() || targetField.empty()) {
        window.ShowMessage("数据源或者数据目标没有填写!");
    }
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
