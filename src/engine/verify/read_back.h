// The pass after a copy that reads the written image back from the target, past the system's
// cache: to verify it against the digests the copy kept, to hash it, or both in one read.
#pragma once

#include <cstdint>
#include <string>

#include "engine/copy/copy_plan.h"
#include "engine/copy/pass_host.h"
#include "engine/copy/rescue_map.h"
#include "engine/endpoints/decoded_image_stream.h"
#include "engine/endpoints/file_stream.h"
#include "engine/errors.h"
#include "engine/verify/chunk_digests.h"
#include "engine/verify/image_hasher.h"

namespace varnel {

// The target does not hold what the copy wrote:
// "Verify failed: %lld sectors differ, the first at target byte %lld.", or for one sector
// "Verify failed: 1 sector differs, at target byte %lld."
class EVerifyError : public Exception {
    using Exception::Exception;
};

struct ReadBackResult {
    bool stopped = false;              // Stop ended the pass before the image's end
    std::int64_t stoppedAt = 0;        // then: the target byte it would have read next
    std::int64_t differing = 0;        // output sectors that differ from what was written
    std::int64_t firstDiffering = -1;  // the target byte of the first of them; -1 for none
};

// What the pass reads and compares.
struct ReadBackPlan {
    // The copy that wrote the image: the target's image range is read back, and a chunk that
    // differs is read from its source again, through a handle of the read-back's own, to name
    // its differing sectors (see ReadBackImage).
    const CopyPlan* copy = nullptr;
    const RescueMap* map = nullptr;         // sectors written as zeros are Unreadable here
    const ChunkDigests* digests = nullptr;  // null: nothing to verify
    ImageHasher* hasher = nullptr;          // null: nothing to hash
    // A disk or volume target is read through the copy's own stream, opened past the system's
    // cache and still holding the device's claim: on Windows the copy's handle holds the
    // locks of the volumes, which refuse every other handle until it closes. Null for a file.
    TFileStream* deviceTarget = nullptr;
    // A target file that holds more than the image (a compressed file, a virtual disk's
    // footer) is read as the image decoded from it; this is told every byte of the file, in
    // order, for the file's own hash (may be empty).
    DecodedImageStream::FileBytes fileBytes;
};

// Reads the image's range of the target (its first range.sectors × 512 bytes) through a
// handle that bypasses the system's cache (a file's own, or a device's copy stream), decoded
// where the file holds more than the image, in large blocks, with Stop, Pause, the
// gauge and the progress as the copy has them. With digests, each chunk of 512 sectors is
// compared with its recorded digest; a chunk that differs is read from the source again, and
// when that reads back exactly as it was written its sectors are compared one by one, so the
// count and the first differing sector are exact. With a hasher, every byte read is fed to it.
// Raises EReadError when the target cannot be opened, read or decoded, or ends before the image
// when there is nothing to verify.
ReadBackResult ReadBackImage(PassHost& host, const ReadBackPlan& plan);

// Raises EVerifyError for a result with differing sectors.
void CheckVerified(const ReadBackResult& result);

}  // namespace varnel
