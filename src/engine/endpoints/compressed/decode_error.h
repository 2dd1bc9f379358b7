// The error through which every decoder reports a corrupt or truncated input.
#pragma once

#include <cstdint>
#include <string>

#include "engine/errors.h"

namespace varnel {

// EReadError "Cannot decode file "%s" at compressed byte %lld. %s": the file's full name, the
// compressed byte where decoding stopped and the reason, one short sentence.
[[noreturn]] void ThrowDecodeError(const std::string& fileName, std::int64_t compressedByte,
                                   const std::string& reason);

}  // namespace varnel
