/*
 * Builds the decode error's message and keeps its byte offset and reason apart.
 */
#include "engine/endpoints/compressed/decode_error.h"

#include "engine/format.h"

namespace varnel {

// The base message is built before reason_ takes the reason by move, so it still reads the full
// text.
EDecodeError::EDecodeError(const std::string& fileName, std::int64_t compressedByte,
                           std::string reason)
    : EReadError(Format("Cannot decode file \"%s\" at compressed byte %lld. %s", fileName.c_str(),
                        static_cast<long long>(compressedByte), reason.c_str())),
      compressedByte_(compressedByte),
      reason_(std::move(reason)) {}

void ThrowDecodeError(const std::string& fileName, std::int64_t compressedByte,
                      const std::string& reason) {
    throw EDecodeError(fileName, compressedByte, reason);
}

}  // namespace varnel
