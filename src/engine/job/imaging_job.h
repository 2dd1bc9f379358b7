// The imaging job that Start runs, and the two request buttons.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/copy/copy_result.h"
#include "engine/job/target_outcome.h"

namespace varnel {

class WindowServices;

struct JobOutcome {
    enum class Kind {
        NothingToDo,   // a path was empty
        Declined,      // the user said No to overwriting a device
        NoSectorSize,  // no sector size selected: measured, nothing copied
        Copied         // the copy ran (to the end, or until Stop: then copy.stopped is set)
    };
    Kind kind = Kind::NothingToDo;
    CopyResult copy;
    // When the job began (Start) and ended (the copy's end).
    std::chrono::system_clock::time_point started;
    std::chrono::system_clock::time_point ended;
    // The report asked for (JobInputs::ReportPath) could not be written: why; empty otherwise.
    std::string reportError;
    // A job with several targets: what became of each, in the order they were named (`copy`
    // then tells what the copy read of the source).
    std::vector<TargetOutcome> targets;
};

// What Start runs: one job against the window (with further targets named, see
// RunJobToTargets). When a field is empty the job ends after the
// warning, with nothing opened or written. A copy that ran to its end shows the completion
// text; a stopped one shows nothing, and the front end reports StoppedMessage. With a report
// path, the report is written once the endpoints are resolved and the job ends in any way (see
// JobReport); a report path that names the source or the target is refused before anything is
// written (EWriteError). Exceptions leave it after the controls have been unlocked.
JobOutcome RunImagingJob(WindowServices& window);

// What Stop and Pause do: set their flag and nothing else.
void RequestStop(WindowServices& window);
void RequestPause(WindowServices& window);

// Shows the empty-field warning when either field text is empty; true when both are filled in.
bool CheckEndpoints(WindowServices& window, const std::string& sourceField,
                    const std::string& targetField);

// The completion text, with a line about unreadable sectors when there were any.
std::string CompletionMessage(const CopyResult& result);
// The ending of a stopped copy: where in the source it stopped and how many bytes the target
// (named by `target`) received, with the same line about unreadable sectors.
std::string StoppedMessage(const CopyResult& result, const std::string& target);

}  // namespace varnel
