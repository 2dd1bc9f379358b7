/*
 * Ends a job with several targets. When the copy was stopped, it prints the stop reason and the
 * per-target lines to err. When the copy ran to its end, it prints the hash lines of the targets
 * that did not fail, then the per-target lines, to results. The completion text, when there is
 * one, always goes to results. Then it picks the exit status.
 */
#include "cli/targets_report.h"

#include <algorithm>

#include "cli/hash_lines.h"
#include "cli/image_command.h"
#include "engine/job/several_targets_job.h"

namespace varnel {

int ReportTargets(const JobOutcome& outcome, const std::optional<std::string>& completion,
                  const std::vector<std::string>& names, std::ostream& results, std::ostream& err) {
    const std::vector<TargetOutcome>& targets = outcome.targets;
    const bool stopped = outcome.copy.stopped;
    std::ostream& lines = stopped ? err : results;
    if (stopped && !outcome.copy.stopReason.empty()) {
        err << outcome.copy.stopReason << '\n';
    }
    if (completion) {
        results << *completion << '\n';
    }
    if (!stopped) {
        // names[k] pairs with targets[k], so names needs at least one entry per target.
        for (std::size_t k = 0; k < targets.size(); ++k) {
            if (targets[k].failure.empty()) {
                results << HashLines(targets[k].copy, names[k]);
            }
        }
    }
    for (const TargetOutcome& target : targets) {
        lines << TargetLine(target) << '\n';
    }
    const auto any = [&](auto what) { return std::any_of(targets.begin(), targets.end(), what); };
    // A failed target outranks a stop: a stopped copy with one failed target still returns
    // kExitFailed.
    if (any([](const TargetOutcome& t) { return !t.failure.empty(); })) {
        return kExitFailed;
    }
    if (stopped ||
        any([](const TargetOutcome& t) { return t.copy.verifyStopped || t.copy.hashStopped; })) {
        return kExitStopped;
    }
    return kExitComplete;
}

}  // namespace varnel
