// The copy of a damaged 16 GB USB stick as the README's pictures show it in both windows: the
// map at 62 per cent, the question before the copy goes on, the view of the disk map and the
// box at the copy's end, made up as a copy would give them; nothing is copied.
#pragma once

#include <string>

#include "engine/copy/rescue_map.h"
#include "engine/copy/sector_layout.h"
#include "engine/job/map_progress.h"
#include "ui/form/disk_map_view.h"

namespace varnel {

inline constexpr std::int64_t kDamagedStickBytes = 15376000000;

// The stick's layout, 512-byte sectors from byte 0, and its map: a damaged area in the middle
// with 57 unreadable sectors, chunks still to be read sector by sector and the part skipped
// over, not tried yet.
SectorLayout DamagedStickLayout();
RescueMap DamagedStickMap();
// What the question before a Start asks of that map.
MapProgress DamagedStickProgress();
// The disk map during the copy, going at 19.4 MB/s.
DiskMapView DamagedStickView();
// The text of the box at the end of the copy into `image`, with its SHA-256 and its map kept.
std::string DamagedStickEnding(const std::string& image);

}  // namespace varnel
