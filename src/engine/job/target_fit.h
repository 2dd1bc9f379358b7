// A disk or volume target a little smaller than the image (cards of one nominal size differ by
// a few MB): it takes the image without its end when that end is unused, as the image's
// partition table says (see FitByPartitionTable) or, for an image without one, because every
// byte of it is zero.
#pragma once

#include <string>

#include "engine/copy/copy_plan.h"
#include "engine/copy/copy_result.h"

namespace varnel {

// Fits the plan's image to its disk or volume target, which is smaller: reads the image's start
// (and, without a partition table, every byte past the target's end) through the copy's own
// source stream, so that the job decides on the image as the copy will write it, before
// anything is written. When the part left out is unused, the plan's layout ends at the
// target's end, with the patches of a GPT moved there (CopyPlan::fit); otherwise raises
// EDeviceError with `tooSmall` and what is in the way: the partition, the first byte that is
// not zero, or the byte that could not be read.
void FitToTarget(CopyPlan& plan, const std::string& tooSmall);

// What the user is told of a fitted plan before anything is written: the two sizes, and why
// the image's end may be left out.
std::string FitFinding(const CopyPlan& plan);

// The line that follows the completion text when a target smaller than the image did not get
// the image's unused end: how many bytes it left out; empty when it got the whole image.
std::string FitLine(const CopyResult& result);

}  // namespace varnel
