// A planned copy run against the window: the copy, then the pass that reads the target back
// when a verify or a hash asks for one.
#pragma once

#include <cstdint>
#include <string>

#include "engine/copy/copy_plan.h"
#include "engine/copy/copy_result.h"

namespace varnel {

class WindowServices;

// Runs the checked plan: opens the source and the target (claiming a disk or volume), copies
// (see CopyImage), and with the plan's verify or hash reads the target back (see
// ReadBackImage) on the same gauge from its start, after telling the window
// (WindowServices::SecondPassStarted). Stop during the read-back ends only that pass: the copy
// stands, and the result says so (verifyStopped, hashStopped). Raises EVerifyError for an image
// that does not read back as written.
CopyResult RunPlannedCopy(WindowServices& window, const CopyPlan& plan);
// The same on the caller's map, which starts as the plan's starting map and ends saying what the
// copy did, also when it fails; the window is shown it at every step (see
// WindowServices::ShowCopyMap).
CopyResult RunPlannedCopy(WindowServices& window, const CopyPlan& plan, RescueMap& map);

// One copy of `sourceSize` bytes of the source, from `startOffset` in sectors of `sectorSize`
// bytes, into the target from its byte 0; the target must exist. The endpoints are resolved
// and the plan made and checked (see PlanCopy and CheckPlan) before anything is written.
CopyResult CopySectors(WindowServices& window, const std::string& sourcePath,
                       const std::string& targetPath, std::int64_t sourceSize,
                       std::int32_t sectorSize, std::int64_t startOffset,
                       const CopyOptions& options = {});

}  // namespace varnel
