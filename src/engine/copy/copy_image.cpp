#include "engine/copy/copy_image.h"

#include "engine/copy/map_keeper.h"
#include "engine/errors.h"

namespace varnel {

CopyResult CopyImage(PassHost& host, const CopyPlan& plan, ImageStream& source, ImageStream& target,
                     RescueMap& map, const CopyPasses::Recorder& recorder) {
    MapKeeper keeper(plan, map, target);
    CopyPasses passes(host, plan, source, target, map, keeper);
    if (recorder) {
        passes.SetRecorder(recorder);
    }
    // A map that cannot be written is found before the first byte is copied.
    if (keeper.HasMap()) {
        keeper.Keep(passes.HeldSectors());
    }
    try {
        passes.Run();
        passes.Finish();
    } catch (...) {
        // What was written stays, on the disk, as long as the image so far; the map says how
        // far the copy came.
        try {
            passes.Finish();
        } catch (const Exception&) {
            // The copy's own failure is what the user must see.
        }
        keeper.KeepAfterFailure(passes.HeldSectors());
        throw;
    }
    keeper.Keep(passes.HeldSectors());
    return passes.Result();
}

}  // namespace varnel
