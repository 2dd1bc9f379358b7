// Going on with a .zst that an interrupted copy left behind: data frames, no seek table yet,
// perhaps a torn last frame.
#pragma once

#include <cstdint>
#include <limits>

#include "engine/endpoints/compressed/byte_stream.h"
#include "engine/endpoints/compressed/zstd_frames.h"

namespace varnel {

struct ZstdResumePoint {
    ZstdFrameIndex frames;           // the whole frames kept, for the encoder's seek table
    std::int64_t imageOffset = 0;    // where the copy goes on in the image
    std::int64_t compressedEnd = 0;  // where the next frame goes in the file
};

// Finds the longest run of whole data frames from the file's start that hold no more than
// `imageLimit` image bytes (what the resume map recorded), each with its content size and
// checksum; the last of them is decoded to check that checksum. Anything after them (a torn
// frame, a seek table of an earlier finish) is cut off the sink, which is the same file.
// A ZstdEncoder given the frames then goes on, and the finished file is one seekable image.
ZstdResumePoint PrepareZstdResume(
    CompressedSource& file, CompressedSink& sink,
    std::int64_t imageLimit = std::numeric_limits<std::int64_t>::max());

}  // namespace varnel
