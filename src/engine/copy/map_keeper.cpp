/*
 * Builds the identity a copy's map must match from the plan's full paths and layout, and writes
 * the map only after the target's flush succeeds, so the file never records sectors the target may
 * not hold.
 */
#include "engine/copy/map_keeper.h"

#include "engine/copy/copy_passes.h"
#include "engine/copy/copy_plan.h"
#include "engine/endpoints/file_stream.h"
#include "engine/errors.h"

namespace varnel {

MapIdentity MapIdentityOf(const CopyPlan& plan) {
    return {win::GetFullPathNameA(plan.source.name),
            win::GetFullPathNameA(plan.target.name),
            plan.layout.sourceSize,
            plan.layout.sectorSize,
            plan.layout.startOffset,
            plan.target.identity,
            plan.layout.dataOffset};
}

MapKeeper::MapKeeper(const CopyPlan& plan, const RescueMap& map, ImageStream& target)
    : mapPath_(plan.options.mapPath), identity_(MapIdentityOf(plan)), map_(map), target_(target) {}

void MapKeeper::Keep(std::int64_t heldSectors) {
    // A failed flush throws before the map is touched, leaving the previous map file as it was.
    if (!target_.Flush()) {
        throw EWriteError(FlushErrorText(target_));
    }
    if (HasMap()) {
        WriteMapFile(mapPath_, FormatMapFile(identity_, map_, heldSectors));
    }
}

void MapKeeper::KeepAfterFailure(std::int64_t heldSectors) {
    if (!target_.Flush() || !HasMap()) {
        return;
    }
    try {
        WriteMapFile(mapPath_, FormatMapFile(identity_, map_, heldSectors));
    } catch (const Exception&) {
        // The copy's own failure is what the user must see.
    }
}

}  // namespace varnel
