/*
 * Builds the pictures' damaged-stick copy from the engine's own types: a 512-byte-sector layout
 * over kDamagedStickBytes and a rescue map marked in fractions of its sector count. The resume
 * question's progress, the disk map view and the text of the ending box all follow from these.
 * Each function rebuilds the layout and the map itself, so the pictures agree with one another.
 */
#include "pictures/damaged_stick.h"

#include <chrono>

#include "engine/job/imaging_job.h"
#include "ui/form/job_boxes.h"

namespace varnel {

SectorLayout DamagedStickLayout() {
    return SectorLayout(kDamagedStickBytes, 512, 0);
}

RescueMap DamagedStickMap() {
    const std::int64_t sectors = DamagedStickLayout().sectors;
    RescueMap map(sectors);
    // With 30031250 sectors, the first 62 per cent (18619375 sectors) is Copied. The damage begins
    // at sector 12312812, inside that part, and spans sectors/40 = 750781 sectors.
    map.Mark(0, sectors * 62 / 100, SectorState::Copied);
    const std::int64_t damage = sectors * 41 / 100;
    map.Mark(damage, sectors / 40, SectorState::NotTried);
    // Six NotScraped runs of 33368 sectors each, 100104 sectors apart, each holding 3 to 8
    // Unreadable sectors seven sectors in. That makes 33 unreadable sectors in all.
    for (std::int64_t i = 0; i < 6; ++i) {
        map.Mark(damage + i * sectors / 300, sectors / 900, SectorState::NotScraped);
        map.Mark(damage + i * sectors / 300 + 7, 3 + i, SectorState::Unreadable);
    }
    // 24 more Unreadable sectors, 187695 sectors past the untried area and still inside the Copied
    // part: 33 + 24 = 57.
    map.Mark(damage + sectors / 40 + sectors / 160, 24, SectorState::Unreadable);
    return map;
}

MapProgress DamagedStickProgress() {
    const RescueMap map = DamagedStickMap();
    const SectorLayout layout = DamagedStickLayout();
    MapProgress progress;
    progress.state = MapProgress::State::Resumable;
    progress.unreadableSectors = map.Count(SectorState::Unreadable);
    progress.pendingSectors = map.Count(SectorState::NotTried) + map.Count(SectorState::NotScraped);
    // Integer division truncates, so a single pending sector keeps the percentage below 100. The
    // product, 30031250 × 100, fits easily in 64 bits.
    progress.percent =
        static_cast<int>((layout.sectors - progress.pendingSectors) * 100 / layout.sectors);
    progress.sourceByte = layout.SourcePosition(map.FirstPending());
    return progress;
}

DiskMapView DamagedStickView() {
    const SectorLayout layout = DamagedStickLayout();
    // The copy front sits where the Copied part ends, and the speed is 19.4 × 1048576 bytes per
    // second.
    return MakeDiskMapView(DamagedStickMap(), layout,
                           layout.SourcePosition(layout.sectors * 62 / 100), 19.4 * 1048576);
}

std::string DamagedStickEnding(const std::string& image) {
    JobOutcome outcome;
    outcome.kind = JobOutcome::Kind::Copied;
    // This matches the 57 unreadable sectors marked by DamagedStickMap.
    outcome.copy.unreadableSectors = 57;
    outcome.copy.bytesWritten = kDamagedStickBytes;
    outcome.copy.sha256 = "3f8a5c0e9d21b7446e0c5f1a2b9d83e7c4a6f05d1e2b3c4d5e6f708192a3b4c5";
    // A run of 1047 seconds, that is 17 minutes 27 seconds.
    outcome.ended = outcome.started + std::chrono::seconds(1047);
    EndingNotes notes;
    notes.withHash = true;
    notes.keptMap = image + ".map";
    return EndingText(CompletionMessage(outcome.copy), outcome, image, notes);
}

}  // namespace varnel
