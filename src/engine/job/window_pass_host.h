// The window as the host of a pass over the image: the gauge over the source's range, the
// window's turn at the top of every step, the progress the console shows.
#pragma once

#include <cstdint>

#include "engine/copy/pass_host.h"

namespace varnel {

class RescueMap;
class WindowServices;
struct SectorLayout;

class WindowPassHost final : public PassHost {
  public:
    // A copy begins: the request flags are cleared and the gauge spans the source, from 0 to
    // its size in gauge units (see GaugeUnit).
    WindowPassHost(WindowServices& window, std::int64_t sourceSize);
    // The gauge's Progress goes back to 0, however the copy ended.
    ~WindowPassHost() override;
    WindowPassHost(const WindowPassHost&) = delete;
    WindowPassHost& operator=(const WindowPassHost&) = delete;

    bool TakeTurn() override;
    void ShowPosition(std::int64_t sourcePosition) override;
    void ReportProgress(std::int64_t done, std::int64_t total) override;

    // From now on the window is shown `map` at every step (WindowServices::ShowCopyMap), until
    // EndMap, which shows it once more as the copy left it.
    void ShowMap(const RescueMap& map, const SectorLayout& layout);
    void EndMap();

  private:
    WindowServices& window_;
    std::int64_t gaugeUnit_;
    const RescueMap* map_ = nullptr;
    const SectorLayout* layout_ = nullptr;
};

// Shows the copy's map on the host while it lives (see WindowPassHost::ShowMap).
class ShownMap {
  public:
    ShownMap(WindowPassHost& host, const RescueMap& map, const SectorLayout& layout) : host_(host) {
        host_.ShowMap(map, layout);
    }
    ~ShownMap() { host_.EndMap(); }
    ShownMap(const ShownMap&) = delete;
    ShownMap& operator=(const ShownMap&) = delete;

  private:
    WindowPassHost& host_;
};

}  // namespace varnel
