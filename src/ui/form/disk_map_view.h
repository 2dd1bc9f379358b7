// What the disk-map window shows of a copy's map: the state of every cell of the picture and
// the texts of the lines below it. Made by the form from the map the copy shows the window
// (WindowServices::ShowCopyMap); drawn by either window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/copy/rescue_map.h"
#include "engine/copy/sector_layout.h"
#include "ui/form/disk_map_layout.h"

namespace varnel {

struct DiskMapView {
    // The state of each of the kDiskMapCells cells, row by row; empty before any copy. A cell
    // shows, of the sectors it stands for, unreadable before to be read sector by sector before
    // not tried before copied.
    std::vector<SectorState> cells;
    std::string unreadableText;
    std::string positionText;
    std::string rateText;
};

// The view of `map`, a copy laid out as `layout`, at the source byte `sourcePosition`, going
// at `bytesPerSecond` (nothing while it is not known yet).
DiskMapView MakeDiskMapView(const RescueMap& map, const SectorLayout& layout,
                            std::int64_t sourcePosition, std::optional<double> bytesPerSecond);

// The view before any copy has run.
DiskMapView EmptyDiskMapView();

// True when the view shows a sector that failed to read: unreadable or to be read again.
bool ShowsBadSectors(const DiskMapView& view);

// The text of a label of the window: its fixed caption, or the view's line.
std::string DiskMapText(const DiskMapView& view, DiskMapControlId id);

}  // namespace varnel
