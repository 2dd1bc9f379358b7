// The one place a copy writes its map file: after the target was flushed, so that the map never
// claims more than the target holds for sure.
#pragma once

#include <cstdint>
#include <string>

#include "engine/copy/map_file.h"
#include "engine/copy/rescue_map.h"

namespace varnel {

class ImageStream;
struct CopyPlan;

// What the plan's map belongs to.
MapIdentity MapIdentityOf(const CopyPlan& plan);

class MapKeeper {
  public:
    // Keeps `map` in the plan's map file; a plan without a map file only flushes the target.
    MapKeeper(const CopyPlan& plan, const RescueMap& map, ImageStream& target);

    bool HasMap() const { return !mapPath_.empty(); }

    // Flushes the target (EWriteError "Cannot flush file "%s". %s" when that fails), then
    // writes the map (EMapError when it cannot be written), claiming no sector from
    // `heldSectors` on: the target holds the image only that far for sure.
    void Keep(std::int64_t heldSectors);
    // The same after the copy failed, when the target still flushes; a failure here goes
    // unreported, so that the copy's own failure is what the user sees.
    void KeepAfterFailure(std::int64_t heldSectors);

  private:
    std::string mapPath_;
    MapIdentity identity_;
    const RescueMap& map_;
    ImageStream& target_;
};

}  // namespace varnel
