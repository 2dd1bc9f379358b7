/*
 * Decodes zstd files as a stream through the StreamDecoder base. It uses a frame index taken from
 * the file's seek table or, failing that, from a scan of its frames. With an index, the image size
 * is the end of the last frame. Seek then rewinds the input to the start of the frame that holds
 * the offset, resets the context and skips forward within that frame. Without an index, or with an
 * empty one, seeking falls back to the base.
 */
#include "engine/endpoints/compressed/zstd_decoder.h"

#include <zstd.h>

#include <algorithm>

#include "engine/endpoints/compressed/decode_error.h"
#include "engine/endpoints/compressed/stream_decoder.h"
#include "engine/endpoints/compressed/zstd_frame_decode.h"
#include "engine/endpoints/compressed/zstd_frames.h"
#include "engine/format.h"

namespace varnel {

namespace {

// No index means an unknown size. Example: a last frame at image offset 8 MiB holding 4 MiB gives
// 12 MiB.
std::optional<std::int64_t> SizeOf(const std::optional<ZstdFrameIndex>& index) {
    if (!index) {
        return std::nullopt;
    }
    return index->empty() ? 0 : index->back().imageOffset + index->back().imageSize;
}

class ZstdDecoder : public StreamDecoder {
  public:
    ZstdDecoder(CompressedSource& source, std::optional<ZstdFrameIndex> index)
        : StreamDecoder(source, ImageFormat::Zstd, 0, source.Length(), SizeOf(index)),
          index_(std::move(index)),
          stream_(MakeZstdDContext()) {}

    void Seek(std::int64_t imageOffset) override {
        if (!index_ || index_->empty()) {
            StreamDecoder::Seek(imageOffset);
            return;
        }
        // Frames decode independently. Rewinding to a frame's compressed start, resetting the
        // context and setting the position to the frame's image start lets SkipTo discard only the
        // bytes up to the offset.
        const auto frame = FrameHolding(*index_, imageOffset);
        input_.Rewind(frame->compressedOffset);
        Restart();
        SetPosition(frame->imageOffset);
        SkipTo(imageOffset);
    }

  protected:
    void Restart() override {
        ZSTD_DCtx_reset(stream_.get(), ZSTD_reset_session_only);
        // No frame has begun, so input running out now is a clean end rather than a truncation.
        frameDone_ = true;
    }

    std::size_t DecodeSome(std::uint8_t* out, std::size_t count) override {
        for (;;) {
            const bool more = input_.Refill();
            // Input exhausted exactly at a frame boundary ends the image with zero bytes.
            if (!more && frameDone_) {
                return 0;
            }
            ZSTD_inBuffer in{input_.Data(), input_.Available(), 0};
            ZSTD_outBuffer output{out, count, 0};
            const std::size_t result = ZSTD_decompressStream(stream_.get(), &output, &in);
            input_.Consume(in.pos);
            if (ZSTD_isError(result)) {
                Fail(Format("The zstd data is damaged: %s.", ZSTD_getErrorName(result)));
            }
            // ZSTD_decompressStream returns zero once a frame is fully decoded and flushed;
            // otherwise, more is still to come.
            frameDone_ = result == 0;
            if (output.pos > 0) {
                return output.pos;
            }
            if (!more) {  // nothing left to flush, and the frame is not done
                Fail(kTruncatedReason);
            }
        }
    }

  private:
    std::optional<ZstdFrameIndex> index_;
    ZstdDContext stream_;
    bool frameDone_ = true;
};

}  // namespace

std::unique_ptr<ImageDecoder> OpenZstdDecoder(CompressedSource& source) {
    auto index = ReadZstdSeekTable(source);
    if (!index) {
        index = ScanZstdFrames(source);
    }
    return std::make_unique<ZstdDecoder>(source, std::move(index));
}

}  // namespace varnel
