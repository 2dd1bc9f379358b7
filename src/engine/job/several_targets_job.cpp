/*
 * Copies one source to several targets in a single pass. RunJobToTargets refuses a map or a
 * report, plans each target as a job to it alone would be planned, checks that no target is named
 * twice and that each plan may run, then asks about each target before any is written.
 * RunPlannedCopies reads the source once under a lead plan and writes it through a FanOutStream to
 * every target that opened. Each target's failure, the bytes written to it and, after a complete
 * copy, its own check go into its own TargetOutcome. TargetLine turns one outcome into a single
 * line of text.
 */
#include "engine/job/several_targets_job.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "engine/copy/copy_image.h"
#include "engine/copy/fan_out_stream.h"
#include "engine/endpoints/copy_endpoints.h"
#include "engine/errors.h"
#include "engine/format.h"
#include "engine/job/copy_job.h"
#include "engine/job/imaging_job.h"
#include "engine/job/job_plan.h"
#include "engine/job/target_fit.h"
#include "engine/job/target_question.h"
#include "engine/job/window_pass_host.h"
#include "engine/job/window_services.h"
#include "engine/verify/verify_text.h"

namespace varnel {

namespace {

// The map and the report each tell of a copy to one target.
void RefuseOneTargetFiles(const JobInputs& inputs) {
    if (!inputs.MapPath.empty()) {
        throw EMapError(
            Format("A copy to several targets keeps no map, and \"%s\" would "
                   "record a copy to one: copy to each target on its own to keep "
                   "a map.",
                   win::GetFullPathNameA(inputs.MapPath).c_str()));
    }
    if (!inputs.ReportPath.empty()) {
        throw EWriteError(
            Format("A copy to several targets writes no report, and \"%s\" would "
                   "report a copy to one: copy to each target on its own to have "
                   "a report.",
                   win::GetFullPathNameA(inputs.ReportPath).c_str()));
    }
}

// Every target of the inputs, each planned on its own; nothing when no sector size was chosen.
std::optional<std::vector<CopyPlan>> PlanEach(const JobInputs& inputs) {
    // The first target is TargetPath, followed by the others in order, so a plan's index is its
    // target's place in this list.
    std::vector<std::string> paths{inputs.TargetPath};
    paths.insert(paths.end(), inputs.MoreTargetPaths.begin(), inputs.MoreTargetPaths.end());
    std::vector<CopyPlan> plans;
    for (const std::string& path : paths) {
        JobInputs one = inputs;
        one.TargetPath = path;
        std::optional<CopyPlan> plan = PlanJob(one);
        if (!plan) {
            // The sector size is the same for every target, so the first plan that comes back
            // empty means that none can be made.
            return std::nullopt;
        }
        plans.push_back(std::move(*plan));
    }
    return plans;
}

// Two names of one target would have two writers mixing their bytes in it.
void CheckTargetsApart(const std::vector<CopyPlan>& plans) {
    for (auto one = plans.begin(); one != plans.end(); ++one) {
        // Each target is compared only with the ones before it, so each pair is checked once: with
        // three plans, (1,0), (2,0) and (2,1). A target with no identity is never matched.
        for (auto other = plans.begin(); other != one; ++other) {
            if (one->target.identity && one->target.identity == other->target.identity) {
                throw EFCreateError(
                    Format("\"%s\" is named twice as a target (also as \"%s\"); name it once.",
                           one->target.FullName().c_str(), other->target.FullName().c_str()));
            }
        }
    }
}

// The plan the copy runs by: the source and its settings, over the most of the image a target
// takes. What each target keeps of its image (digests, hash) is its own, and a chunk of zeros
// left as a hole would reach no target's writer, so the copy itself keeps nothing and leaves
// no holes.
CopyPlan LeadPlan(const std::vector<CopyPlan>& plans) {
    // Takes the plan with the most sectors, so the copy reads as far as any target needs; on a
    // tie, max_element keeps the first. Its fit to one target is dropped.
    CopyPlan lead = *std::max_element(
        plans.begin(), plans.end(),
        [](const CopyPlan& a, const CopyPlan& b) { return a.layout.sectors < b.layout.sectors; });
    lead.fit.reset();
    lead.options.sparseTarget = false;
    lead.options.verify = false;
    lead.options.hash = false;
    return lead;
}

// One target as the copy writes it.
struct OpenTarget {
    // The target's place in the plans and outcomes. Targets that fail to open are left out of the
    // open list, so a place in that list can differ from this one.
    std::size_t index = 0;  // in the plans
    std::unique_ptr<ImageStream> stream;
    std::unique_ptr<TargetCheck> check;
};

}  // namespace

void RunJobToTargets(WindowServices& window, const JobInputs& inputs, JobOutcome& outcome) {
    RefuseOneTargetFiles(inputs);
    std::optional<std::vector<CopyPlan>> plans = PlanEach(inputs);
    if (!plans) {
        outcome.kind = JobOutcome::Kind::NoSectorSize;
        window.ShowCompletion(CompletionMessage(outcome.copy));
        return;
    }
    CheckTargetsApart(*plans);
    // Every plan is checked before any question is asked, so one refused plan ends the job before
    // the user is asked about any target.
    for (CopyPlan& plan : *plans) {
        CheckPlan(plan);
    }
    // All the plans share the source and the settings, so the first plan's finding stands for all
    // of them.
    if (!plans->front().sectorSizeFound.empty()) {
        window.ShowFinding(plans->front().sectorSizeFound, plans->front().layout.sectorSize);
    }
    for (CopyPlan& plan : *plans) {
        // Declining any one target ends the whole job before anything is written.
        if (!ConfirmTarget(window, plan)) {
            outcome.kind = JobOutcome::Kind::Declined;
            return;
        }
    }
    outcome.targets = RunPlannedCopies(window, *plans, outcome.copy);
    outcome.kind = JobOutcome::Kind::Copied;
    const bool anyHoldsImage =
        std::any_of(outcome.targets.begin(), outcome.targets.end(),
                    [](const TargetOutcome& target) { return target.failure.empty(); });
    // Completion is shown only when the copy ran to its end and at least one target came through
    // without failure.
    if (!outcome.copy.stopped && anyHoldsImage) {
        window.ShowCompletion(CompletionMessage(outcome.copy));
    }
}

std::vector<TargetOutcome> RunPlannedCopies(WindowServices& window,
                                            const std::vector<CopyPlan>& plans, CopyResult& copy) {
    const CopyPlan lead = LeadPlan(plans);
    WindowPassHost host(window, GaugeSpan(lead));
    const std::unique_ptr<ImageStream> source = OpenCopySource(lead.source);
    std::vector<TargetOutcome> outcomes(plans.size());
    std::vector<OpenTarget> open;
    std::vector<FanOutStream::Target> written;
    // A target that cannot be opened or checked gets its failure recorded and is left out of the
    // copy, while the rest still receive it.
    for (std::size_t k = 0; k < plans.size(); ++k) {
        outcomes[k].name = plans[k].target.FullName();
        try {
            OpenTarget target{k, OpenPlannedTarget(plans[k]),
                              std::make_unique<TargetCheck>(plans[k])};
            // The fan-out keeps the raw stream pointer. Moving the unique_ptr into the open list
            // afterwards leaves the stream where it is, so the pointer stays valid. Both lists are
            // appended in the same order, so the fan-out's target k is open[k].
            written.push_back({target.stream.get(), plans[k].layout.ImageBytes(),
                               plans[k].Patches(), target.check->Recorder()});
            open.push_back(std::move(target));
        } catch (const Exception& error) {
            outcomes[k].failure = error.Message();
        }
    }
    if (open.empty()) {
        // With no target open, nothing is copied and the outcomes carry only the failures.
        return outcomes;
    }
    FanOutStream fan(std::move(written));
    RescueMap map = lead.startingMap;
    bool copied = true;
    try {
        copy = CopyPlanned(window, host, lead, *source, fan, map, {});
    } catch (const EWriteError&) {
        // The fan-out fails only with its last target: each one's failure says why.
        copied = false;
    }
    // Each target gets the shared copy result, but with its own failure and its own count of bytes
    // written.
    for (std::size_t k = 0; k < open.size(); ++k) {
        TargetOutcome& outcome = outcomes[open[k].index];
        outcome.failure = fan.FailureOf(k);
        outcome.copy = copy;
        outcome.copy.bytesWritten = fan.BytesWritten(k);
    }
    // After a failed or stopped copy, no target's check is finished.
    if (!copied || copy.stopped) {
        return outcomes;
    }
    for (const OpenTarget& target : open) {
        TargetOutcome& outcome = outcomes[target.index];
        if (!outcome.failure.empty()) {
            continue;
        }
        try {
            // Each target finishes its own check against the map the copy left. A failure there
            // marks only that target.
            target.check->Finish(window, host, map, *target.stream, outcome.copy);
        } catch (const Exception& error) {
            outcome.failure = error.Message();
        }
    }
    return outcomes;
}

std::string TargetLine(const TargetOutcome& target) {
    const char* name = target.name.c_str();
    if (!target.failure.empty()) {
        return Format("\"%s\": failed. %s", name, target.failure.c_str());
    }
    if (target.copy.stopped) {
        return Format("\"%s\": stopped at source byte %lld; %lld bytes were written.", name,
                      static_cast<long long>(target.copy.sourcePosition),
                      static_cast<long long>(target.copy.bytesWritten));
    }
    std::string line =
        Format("\"%s\": complete.", name) + FitLine(target.copy) + VerifyLine(target.copy);
    // Any line breaks in the fit and verify text become spaces, so each target's outcome stays on
    // one line.
    std::replace(line.begin(), line.end(), '\n', ' ');
    return line;
}

}  // namespace varnel
