// What one copy did.
#pragma once

#include <cstdint>
#include <string>

namespace varnel {

struct CopyResult {
    std::int64_t unreadableSectors = 0;  // source sectors written as 512 zero bytes
    // Sectors copied whose protection tuple does not match their data, and the source byte of
    // the first of them.
    std::int64_t failedChecks = 0;
    std::int64_t firstFailedCheck = 0;
    bool stopped = false;  // ended by Stop before the end of the range
    // Where the copy ended: the end of the range, or for a stopped copy the first source byte
    // that is neither copied nor given up as unreadable.
    std::int64_t sourcePosition = 0;
    std::int64_t bytesWritten = 0;  // bytes this copy wrote to the target
    // What the image leaves out of the source by design: the bytes of a part-sector at its end,
    // and whether no whole sector at all lay between the start offset and the end.
    std::int64_t uncopiedTailBytes = 0;
    bool nothingToCopy = false;
    // The image's end that a target smaller than the image did not get, because it is unused.
    std::int64_t imageBytesLeftOut = 0;
    // Why a stopped copy stopped when it was not Stop: the reader of a streamed target went
    // away (the write's error); empty otherwise.
    std::string stopReason;
    // After a complete copy: the target read back and found to hold what was written.
    bool verified = false;
    // Stop ended the pass that reads the target back after a complete copy, at this target
    // byte: the image is not verified (verifyStopped), or only its hash is missing
    // (hashStopped, when the pass only hashed).
    bool verifyStopped = false;
    bool hashStopped = false;
    std::int64_t readBackStoppedAt = 0;
    // The SHA-256 of the image written, 64 hexadecimal digits; empty when none was asked for
    // or the copy or its verify did not end.
    std::string sha256;
    // With the hash of a target file that holds more than the image (a compressed file, a
    // virtual disk): the SHA-256 of the file as written; empty otherwise.
    std::string fileSha256;
};

}  // namespace varnel
