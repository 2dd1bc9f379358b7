// The window's job and its timer, the same in both windows: what Start runs and what a tick of
// Timer1 shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace varnel {

class TGauge;
class WindowServices;

// Button1Click's work: the device names are filled anew, the job runs against the window, and
// a copy ended by Stop is reported in the message box with where it stopped in the source and
// how much the target `targetPath` received. Exceptions leave it after the job's clean-up.
void RunStartJob(WindowServices& window, std::string& driveStem, std::string& devicePrefix,
                 const std::string& targetPath);

// Timer1Timer: counts the tick and gives the new text of the pane EsTime, or nothing when the
// pane keeps its text.
std::optional<std::string> TimerTick(std::int32_t& tickCount, const TGauge& gauge);

}  // namespace varnel
