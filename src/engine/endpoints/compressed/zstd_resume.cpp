/*
 * Finds where an interrupted .zst copy can go on. It walks whole data frames from the start while
 * each states its content size, carries a checksum, holds at most kZstdMaxFrameSize and keeps the
 * total within imageLimit. It then drops frames from the back until the last one kept decodes, and
 * cuts the file after them.
 */
#include "engine/endpoints/compressed/zstd_resume.h"

#include <vector>

#include "engine/endpoints/compressed/input_window.h"
#include "engine/endpoints/compressed/zstd_frame_decode.h"

namespace varnel {

namespace {

// True when the frame decodes to its content size and its checksum matches.
bool FrameDecodes(CompressedSource& file, const ZstdFrame& frame) {
    // The frame is read whole into memory and decoded with a fresh context; it passes when the
    // read succeeds and DecodeZstdFrame reports nothing.
    std::vector<std::uint8_t> input(static_cast<std::size_t>(frame.compressedSize)), output;
    return ReadExactly(file, frame.compressedOffset, input.data(), input.size()) &&
           !DecodeZstdFrame(MakeZstdDContext().get(), frame, input, output);
}

}  // namespace

ZstdResumePoint PrepareZstdResume(CompressedSource& file, CompressedSink& sink,
                                  std::int64_t imageLimit) {
    const std::int64_t end = file.Length();
    ZstdResumePoint point;
    while (point.compressedEnd < end) {
        const ZstdFrameWalk walk = WalkZstdFrame(file, point.compressedEnd, end);
        if (walk.kind != ZstdFrameWalk::Data || !walk.contentSize || !walk.hasChecksum ||
            *walk.contentSize > kZstdMaxFrameSize ||
            *walk.contentSize > imageLimit - point.imageOffset) {
            break;
        }
        point.frames.push_back(
            {point.compressedEnd, walk.compressedSize, point.imageOffset, *walk.contentSize});
        point.compressedEnd += walk.compressedSize;
        point.imageOffset += *walk.contentSize;
    }
    while (!point.frames.empty() && !FrameDecodes(file, point.frames.back())) {
        point.compressedEnd = point.frames.back().compressedOffset;
        point.imageOffset = point.frames.back().imageOffset;
        point.frames.pop_back();
    }
    // When no frame is kept, compressedEnd is 0 and the whole file is cut.
    sink.Truncate(point.compressedEnd);
    return point;
}

}  // namespace varnel
