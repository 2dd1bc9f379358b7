/*
 * Two functions hold the Start and timer work shared by both windows. RunStartJob fills the device
 * names anew before it runs the job. TimerTick advances the caller's counter before it asks for
 * the estimate.
 */
#include "ui/form/form_job.h"

#include "engine/endpoints/device_paths.h"
#include "engine/job/gauge.h"
#include "engine/job/imaging_job.h"
#include "engine/job/remaining_time.h"
#include "engine/job/window_services.h"

namespace varnel {

void RunStartJob(WindowServices& window, std::string& driveStem, std::string& devicePrefix,
                 const std::string& targetPath) {
    InitDeviceNames(driveStem, devicePrefix);
    const JobOutcome outcome = RunImagingJob(window);
    // Only a copy that Stop ended gets a box here; every other outcome shows nothing.
    if (outcome.kind == JobOutcome::Kind::Copied && outcome.copy.stopped) {
        window.ShowMessage(StoppedMessage(outcome.copy, targetPath));
    }
}

std::optional<std::string> TimerTick(std::int32_t& tickCount, const TGauge& gauge) {
    ++tickCount;
    return RemainingTimeText(tickCount, gauge.MaxValue(), gauge.Progress());
}

}  // namespace varnel
