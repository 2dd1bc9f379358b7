// One image written to several targets at once (five cards from one image): the source is read
// once, and each target is written by a thread of its own, checked, asked about and verified
// on its own. A target that fails is dropped and the others go on.
#pragma once

#include <string>
#include <vector>

#include "engine/copy/copy_plan.h"
#include "engine/copy/copy_result.h"
#include "engine/job/target_outcome.h"

namespace varnel {

class WindowServices;
struct JobInputs;
struct JobOutcome;

// The job Start runs when the inputs name further targets (JobInputs::MoreTargetPaths): each
// target is resolved and planned with the inputs' settings (a file target is created), the
// plans are checked one by one (see CheckPlan), and a target named twice is refused
// (EFCreateError) before anything is written; the window is asked about each (see
// ConfirmTarget), and one No declines the whole job. Then RunPlannedCopies; the completion is
// shown when the copy ran to its end and a target holds the image. A map (EMapError) or a
// report (EWriteError) is refused before anything is resolved: each tells of a copy to one
// target. Fills `outcome`
// as RunImagingJob does, with every target's outcome in order.
void RunJobToTargets(WindowServices& window, const JobInputs& inputs, JobOutcome& outcome);

// Runs the checked plans of one source, one per target, as one copy: reads the source once over
// the most of the image a target takes, and hands every write to each target (see
// FanOutStream), cut and patched as its own plan says; then reads back, one after the other,
// the targets whose plans verify, or hash an image the copy did not write in order. A target
// that cannot be opened, written, flushed or read back, or does not verify, fails alone; the
// copy fails (`copy` then says nothing) only when every target has. Raises as CopyImage does
// for the source.
std::vector<TargetOutcome> RunPlannedCopies(WindowServices& window,
                                            const std::vector<CopyPlan>& plans, CopyResult& copy);

// One target's line at the end of a job with several: "\"NAME\": complete." with what a fit
// left out and "Verified." (or where its read-back stopped), "\"NAME\": failed. ERROR", or
// "\"NAME\": stopped at source byte N; M bytes were written."
std::string TargetLine(const TargetOutcome& target);

}  // namespace varnel
