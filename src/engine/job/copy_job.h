// A planned copy run against the window: the copy, then the pass that reads the target back
// when a verify or a hash asks for one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/copy/copy_passes.h"
#include "engine/copy/copy_plan.h"
#include "engine/copy/copy_result.h"
#include "engine/copy/rescue_map.h"

namespace varnel {

class ImageStream;
class PassHost;
class WindowPassHost;
class WindowServices;

// The plan's target opened for the copy (see OpenCopyTarget), a compressed one at the plan's
// level and, going on from its map, after what the map says was written.
std::unique_ptr<ImageStream> OpenPlannedTarget(const CopyPlan& plan);

// The bytes the gauge of the plan's copy spans: the source's, or for a source of unknown size
// the compressed file's.
std::int64_t GaugeSpan(const CopyPlan& plan);

// The copy itself on the opened streams (see CopyImage), with `map` shown in the window while
// it runs; a compressed source is named to the window first, and one of unknown size moves the
// gauge by the compressed bytes read.
CopyResult CopyPlanned(WindowServices& window, WindowPassHost& host, const CopyPlan& plan,
                       ImageStream& source, ImageStream& target, RescueMap& map,
                       const CopyPasses::Recorder& recorder);

// What the copy keeps of the image as it writes it to one target (digests for a verify, the
// hash), and what is done with it once the copy is complete.
class TargetCheck {
  public:
    explicit TargetCheck(const CopyPlan& plan);
    ~TargetCheck();
    TargetCheck(const TargetCheck&) = delete;
    TargetCheck& operator=(const TargetCheck&) = delete;

    // Told every sector as it is written to the target (see CopyPasses::SetRecorder); empty
    // when nothing is kept.
    CopyPasses::Recorder Recorder();

    // After a complete copy onto `target` (the copy's own stream): reads the target back when
    // the plan's verify needs it, or its hash and the copy did not write in order, or the file's
    // own hash (see RunPlannedCopy), and says in `result` what the target holds: its hash,
    // verified or where the read-back stopped, what a fit left out. A source of unknown size
    // ends where `result` says the copy found its end. Raises EVerifyError as RunPlannedCopy
    // does.
    void Finish(WindowServices& window, PassHost& host, const RescueMap& map, ImageStream& target,
                CopyResult& result);

  private:
    struct Kept;

    const CopyPlan& plan_;
    std::unique_ptr<Kept> kept_;
};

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
