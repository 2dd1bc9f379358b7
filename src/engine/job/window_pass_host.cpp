#include "engine/job/window_pass_host.h"

#include <algorithm>

#include "engine/copy/rescue_map.h"
#include "engine/copy/sector_layout.h"
#include "engine/job/gauge.h"
#include "engine/job/window_services.h"
#include "engine/job/window_turn.h"

namespace varnel {

WindowPassHost::WindowPassHost(WindowServices& window, std::int64_t sourceSize)
    : window_(window), gaugeUnit_(GaugeUnit(sourceSize)) {
    window_.PauseRequested() = false;
    window_.StopRequested() = false;
    TGauge& gauge = window_.Gauge();
    gauge.SetMinValue(0);
    gauge.SetMaxValue(
        static_cast<std::int32_t>(std::max<std::int64_t>(sourceSize, 0) / gaugeUnit_));
}

WindowPassHost::~WindowPassHost() {
    try {
        window_.Gauge().SetProgress(0);
    } catch (...) {
        // A repaint that fails must not hide the copy's own outcome.
    }
}

bool WindowPassHost::TakeTurn() {
    return TakeWindowTurn(window_);
}

void WindowPassHost::ShowPosition(std::int64_t sourcePosition) {
    window_.Gauge().SetProgress(static_cast<std::int32_t>(sourcePosition / gaugeUnit_));
    if (map_ != nullptr) {
        window_.ShowCopyMap({*map_, *layout_, sourcePosition, false});
    }
}

void WindowPassHost::ReportProgress(std::int64_t done, std::int64_t total) {
    window_.CopyProgress(done, total);
}

void WindowPassHost::ShowMap(const RescueMap& map, const SectorLayout& layout) {
    map_ = &map;
    layout_ = &layout;
}

void WindowPassHost::EndMap() {
    if (map_ == nullptr) {
        return;
    }
    const RescueMap& map = *map_;
    map_ = nullptr;
    try {
        // Where a copy of this map would go on: the end once every sector is dealt with.
        window_.ShowCopyMap({map, *layout_, layout_->SourcePosition(map.FirstPending()), true});
    } catch (...) {
        // A window that fails to draw must not hide the copy's own outcome.
    }
}

}  // namespace varnel
