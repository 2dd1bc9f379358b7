// What became of one target of a job with several.
#pragma once

#include <string>

#include "engine/copy/copy_result.h"

namespace varnel {

struct TargetOutcome {
    std::string name;  // the target's full name, as messages give it
    // Why it does not hold the image: the error of its open, write, flush or read-back (with
    // its name and byte), or its failed verify; empty when it holds the image.
    std::string failure;
    // The copy as this target had it: the bytes written to it, what a fit left out of its image,
    // its verify and its hash.
    CopyResult copy;
};

}  // namespace varnel
