// The error through which every decoder reports a corrupt or truncated input.
#pragma once

#include <cstdint>
#include <string>

#include "engine/errors.h"

namespace varnel {

// The reason given for a file that ends before its compressed data does.
constexpr char kTruncatedReason[] = "The file ends in the middle of its compressed data.";

// A corrupt or truncated compressed file: "Cannot decode file "%s" at compressed byte %lld. %s",
// the file's full name, the compressed byte where decoding stopped and the reason, one short
// sentence. The byte and the reason are kept apart for those that tell the failure in their
// own words.
class EDecodeError : public EReadError {
  public:
    EDecodeError(const std::string& fileName, std::int64_t compressedByte, std::string reason);
    std::int64_t CompressedByte() const { return compressedByte_; }
    const std::string& Reason() const { return reason_; }

  private:
    std::int64_t compressedByte_;
    std::string reason_;
};

// Raises EDecodeError.
[[noreturn]] void ThrowDecodeError(const std::string& fileName, std::int64_t compressedByte,
                                   const std::string& reason);

}  // namespace varnel
