// What the end of a job says about the pass that read the target back.
#pragma once

#include <string>

#include "engine/copy/copy_result.h"

namespace varnel {

// The line that follows the completion text: "Verified.", or for a read-back that Stop ended,
// where it stopped; empty when there was no read-back or it only hashed.
std::string VerifyLine(const CopyResult& result);

// The refusal of a verify whose target is a stream (a pipe, standard output), which cannot be
// read back: raised before anything is written.
[[noreturn]] void RefuseStreamVerify(const std::string& target);

}  // namespace varnel
