// The error through which every decoder reports a corrupt or truncated input.
#pragma once

#include <cstdint>
#include <string>

#include "engine/errors.h"

namespace varnel {

// The reason given for a file that ends before its compressed data does.
constexpr char kTruncatedReason[] = "The file ends in the middle of its compressed data.";

// EReadError "Cannot decode file "%s" at compressed byte %lld. %s": the file's full name, the
// compressed byte where decoding stopped and the reason, one short sentence.
[[noreturn]] void ThrowDecodeError(const std::string& fileName, std::int64_t compressedByte,
                                   const std::string& reason);

}  // namespace varnel
