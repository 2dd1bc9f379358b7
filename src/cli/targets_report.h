// How varnel-image ends a job that wrote one image to several targets.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/job/imaging_job.h"

namespace varnel {

// Prints the end of a copy to several targets (`names` as the command line gave them, in
// order): for a copy that ran to its end, the completion text the job showed (none when no
// target holds the image), each complete target's hash line (as sha256sum prints it) and last
// one line per target with its result, on `results`; for a stopped copy, why it stopped and
// the same lines, on `err`. Returns the exit status: failed when a target failed, stopped when
// the copy or a read-back stopped, complete otherwise.
int ReportTargets(const JobOutcome& outcome, const std::optional<std::string>& completion,
                  const std::vector<std::string>& names, std::ostream& results, std::ostream& err);

}  // namespace varnel
