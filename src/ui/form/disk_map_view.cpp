#include "ui/form/disk_map_view.h"

#include <algorithm>

#include "engine/format.h"

namespace varnel {

namespace {

// How much a state stands out in a cell: the higher wins.
int Weight(SectorState state) {
    switch (state) {
        case SectorState::Unreadable:
            return 3;
        case SectorState::NotScraped:
            return 2;
        case SectorState::NotTried:
            return 1;
        case SectorState::Copied:
        default:
            return 0;
    }
}

// The first sector of cell `cell` of a map of `sectors` sectors.
std::int64_t CellStart(std::size_t cell, std::int64_t sectors) {
    return static_cast<std::int64_t>(static_cast<long double>(sectors) *
                                     static_cast<long double>(cell) / kDiskMapCells);
}

// The states of the cells: the runs and the cells both go in order, so each run is met by the
// cells it overlaps and no more.
std::vector<SectorState> CellStates(const RescueMap& map) {
    const std::int64_t sectors = map.Sectors();
    if (sectors == 0) {
        return {};
    }
    std::vector<SectorRun> runs;
    map.ForEachRun([&runs](const SectorRun& run) { runs.push_back(run); });
    std::vector<SectorState> cells;
    cells.reserve(kDiskMapCells);
    std::size_t run = 0;
    for (std::size_t cell = 0; cell < kDiskMapCells; ++cell) {
        // A source of fewer sectors than cells gives each cell at least one sector.
        const std::int64_t first = std::min(CellStart(cell, sectors), sectors - 1);
        const std::int64_t end =
            std::min(std::max(CellStart(cell + 1, sectors), first + 1), sectors);
        while (runs[run].first + runs[run].count <= first) {
            ++run;
        }
        SectorState shown = SectorState::Copied;
        for (std::size_t i = run; i < runs.size() && runs[i].first < end; ++i) {
            if (Weight(runs[i].state) > Weight(shown)) {
                shown = runs[i].state;
            }
        }
        cells.push_back(shown);
    }
    return cells;
}

}  // namespace

DiskMapView MakeDiskMapView(const RescueMap& map, const SectorLayout& layout,
                            std::int64_t sourcePosition, std::optional<double> bytesPerSecond) {
    DiskMapView view;
    view.cells = CellStates(map);
    view.unreadableText =
        Format("无法读取的扇区: %lld", static_cast<long long>(map.Count(SectorState::Unreadable)));
    const std::int64_t range = layout.RangeBytes();
    const std::int64_t done =
        std::clamp<std::int64_t>(sourcePosition - layout.startOffset, 0, range);
    view.positionText = Format("位置: 源字节 %lld (%d%%)", static_cast<long long>(sourcePosition),
                               range == 0 ? 100 : static_cast<int>(done * 100 / range));
    view.rateText = bytesPerSecond
                        ? "速率: " + SizeText(static_cast<std::int64_t>(*bytesPerSecond)) + "/s"
                        : std::string("速率: -");
    return view;
}

DiskMapView EmptyDiskMapView() {
    DiskMapView view;
    view.unreadableText = "无法读取的扇区: -";
    view.positionText = "位置: 尚未复制";
    view.rateText = "速率: -";
    return view;
}

bool ShowsBadSectors(const DiskMapView& view) {
    return std::any_of(view.cells.begin(), view.cells.end(), [](SectorState state) {
        return state == SectorState::Unreadable || state == SectorState::NotScraped;
    });
}

std::string DiskMapText(const DiskMapView& view, DiskMapControlId id) {
    switch (id) {
        case DiskMapControlId::UnreadableCount:
            return view.unreadableText;
        case DiskMapControlId::Position:
            return view.positionText;
        case DiskMapControlId::Rate:
            return view.rateText;
        default:
            return DiskMapControl(id).caption;
    }
}

}  // namespace varnel
