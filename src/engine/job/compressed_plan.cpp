/*
 * Checks a copy plan against what a compressed source or target allows, throwing before anything
 * is written. It also rebuilds the map that a copy going on into a front-to-back compressed file
 * resumes from. CheckCompressedPlan runs the map check before the level check, so a plan that
 * fails both reports the map.
 */
#include "engine/job/compressed_plan.h"

#include <algorithm>

#include "engine/copy/map_file.h"
#include "engine/endpoints/compressed/compression_level.h"
#include "engine/errors.h"
#include "engine/format.h"

namespace varnel {

namespace {

void CheckMap(const CopyPlan& plan) {
    if (plan.options.mapPath.empty()) {
        return;
    }
    if (!plan.source.sizeKnown) {
        throw EMapError(Format(
            "A copy from \"%s\" cannot go on later: its %s data does not state the image's size, "
            "so the copy keeps no map.",
            plan.source.FullName().c_str(), ImageFormatName(plan.source.format)));
    }
    if (plan.target.kind == EndpointKind::CompressedImageFile &&
        plan.target.format == ImageFormat::Gzip) {
        throw EMapError(Format(
            "A copy into the gzip file \"%s\" cannot go on later, so it keeps no map; name the "
            "target *.zst to go on after a stop.",
            plan.target.FullName().c_str()));
    }
}

void CheckLevel(const CopyPlan& plan) {
    const int level = plan.options.compressionLevel;
    // A level of 0 passes for any target and any format.
    if (level == 0) {
        return;
    }
    if (plan.target.kind != EndpointKind::CompressedImageFile) {
        throw EInvalidArgument(
            Format("The target \"%s\" is not compressed: a compression level applies to a .zst "
                   "or .gz target only.",
                   plan.target.FullName().c_str()));
    }
    const LevelRange levels = CompressionLevels(plan.target.format);
    if (level < levels.lowest || level > levels.highest) {
        throw EInvalidArgument(Format("Compression level %d is not supported for %s: use %d to %d.",
                                      level, ImageFormatName(plan.target.format), levels.lowest,
                                      levels.highest));
    }
}

}  // namespace

void CheckCompressedPlan(const CopyPlan& plan) {
    CheckMap(plan);
    CheckLevel(plan);
}

void GoOnInOrder(RescueMap& map) {
    // Only whole sectors count as written: the byte count is divided by kImageSector and
    // truncated.
    const std::int64_t written = WrittenImageBytes(map) / kImageSector;
    // Each not-scraped run that starts before written is marked Unreadable only up to written. For
    // example, a run of 20 sectors at 90 with written 100 marks sectors 90 to 99.
    for (auto run = map.NextRun(SectorState::NotScraped); run && run->first < written;
         run = map.NextRun(SectorState::NotScraped, run->first + run->count)) {
        map.Mark(run->first, std::min(run->count, written - run->first), SectorState::Unreadable);
    }
    // This overrides whatever state those sectors had, including ones read or marked unreadable
    // past written.
    map.Mark(written, map.Sectors() - written, SectorState::NotTried);
}

}  // namespace varnel
