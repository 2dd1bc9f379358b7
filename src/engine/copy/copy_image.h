// One copy of the image from the plan's source to its target, through streams opened for it.
#pragma once

#include "engine/copy/copy_passes.h"
#include "engine/copy/copy_plan.h"
#include "engine/copy/copy_result.h"
#include "engine/copy/rescue_map.h"

namespace varnel {

class ImageStream;
class PassHost;

// Copies the source from the start offset up to the source size in chunks of 512 source
// sectors, every sector cut to its first 512 bytes, into the target from its byte 0: output
// sector k always holds source sector k. `map` starts as the plan's starting map and ends
// saying what was done; `recorder` (may be empty) is told every sector written.
//
// Damaged sources: a chunk whose read fails with a bad sector is left for later, and the copy
// skips ahead (further after every failure in a row) to save the readable rest first. Then it
// reads what it skipped, and last reads the failed chunks sector by sector, each sector up to
// the plan's read attempts; sectors that stay unreadable are written as zeros and counted. Any
// other read failure (EReadError "Cannot read file "%s" at byte %lld. %s"), a source that ends
// before its size (EReadError "Source "%s" ended at byte %lld, %lld bytes before its measured
// end", after the bytes it did deliver were written), a failed or short write and a failed
// flush (EWriteError) end the copy. The target is flushed however the copy ends, and the map
// file, when there is one, written.
CopyResult CopyImage(PassHost& host, const CopyPlan& plan, ImageStream& source, ImageStream& target,
                     RescueMap& map, const CopyPasses::Recorder& recorder);

}  // namespace varnel
