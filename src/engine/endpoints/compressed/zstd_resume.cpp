#include "engine/endpoints/compressed/zstd_resume.h"

#include <zstd.h>

#include <memory>
#include <vector>

#include "engine/endpoints/compressed/input_window.h"

namespace varnel {

namespace {

// Frames bigger than this were not written by the encoder.
constexpr std::int64_t kMaxFrameImageSize = std::int64_t{1} << 30;

struct DStreamFree {
    void operator()(ZSTD_DStream* stream) const { ZSTD_freeDStream(stream); }
};

// True when the frame decodes to its content size and its checksum matches.
bool FrameDecodes(CompressedSource& file, const ZstdFrame& frame) {
    std::unique_ptr<ZSTD_DStream, DStreamFree> stream(ZSTD_createDStream());
    if (!stream) {
        throw std::bad_alloc();
    }
    InputWindow input(file, frame.compressedOffset, frame.compressedOffset + frame.compressedSize);
    std::vector<std::uint8_t> out(ZSTD_DStreamOutSize());
    std::int64_t decoded = 0;
    std::size_t result = 1;
    while (result != 0) {
        const bool more = input.Refill();
        ZSTD_inBuffer in{input.Data(), input.Available(), 0};
        ZSTD_outBuffer output{out.data(), out.size(), 0};
        result = ZSTD_decompressStream(stream.get(), &output, &in);
        input.Consume(in.pos);
        decoded += static_cast<std::int64_t>(output.pos);
        if (ZSTD_isError(result) || (!more && output.pos == 0 && result != 0)) {
            return false;
        }
    }
    return decoded == frame.imageSize && input.Exhausted();
}

}  // namespace

ZstdResumePoint PrepareZstdResume(CompressedSource& file, CompressedSink& sink,
                                  std::int64_t imageLimit) {
    const std::int64_t end = file.Length();
    ZstdResumePoint point;
    while (point.compressedEnd < end) {
        const ZstdFrameWalk walk = WalkZstdFrame(file, point.compressedEnd, end);
        if (walk.kind != ZstdFrameWalk::Data || !walk.contentSize || !walk.hasChecksum ||
            *walk.contentSize > kMaxFrameImageSize ||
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
    sink.Truncate(point.compressedEnd);
    return point;
}

}  // namespace varnel
