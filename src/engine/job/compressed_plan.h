// What a plan with a compressed endpoint must not do, and how a copy goes on into a compressed
// file.
#pragma once

#include "engine/copy/copy_plan.h"

namespace varnel {

// Raises, before anything is written:
// - EMapError for a map with a source whose format does not state the image's size: the place
//   to go on from could only be found by decoding the source from its start again;
// - EMapError for a map with a .gz target: a gzip file is whole only once it is finished;
// - EInvalidArgument for a compression level with a target that is not compressed, or one its
//   format does not take.
void CheckCompressedPlan(const CopyPlan& plan);

// The map a copy goes on from into a compressed file, which is written front to back: the
// sectors up to the last one written stay as they were written (the unreadable ones are zeros
// in the file and are not tried again), and every sector after it is to be read.
void GoOnInOrder(RescueMap& map);

}  // namespace varnel
