/*
 * Provides the zstd decoding context with its window limit, and decodes one whole frame held in
 * memory. DecodeZstdFrame first decodes in one call into an output sized to the frame's stated
 * image size. Only when that does not fill the output exactly does it decode again in 128 KiB
 * input slices. There the error names the compressed offset at the end of the slice where decoding
 * stopped.
 */
#include "engine/endpoints/compressed/zstd_frame_decode.h"
#include "engine/endpoints/compressed/decode_error.h"

#include <zstd.h>

#include <algorithm>
#include <new>

#include "engine/format.h"

namespace varnel {

void ZstdDContextFree::operator()(ZSTD_DCtx_s* context) const {
    ZSTD_freeDCtx(context);
}

ZstdDContext MakeZstdDContext() {
    ZstdDContext context(ZSTD_createDCtx());
    if (!context) {
        throw std::bad_alloc();
    }
    // Frames that need a larger window are refused instead of allocating it.
    ZSTD_DCtx_setParameter(context.get(), ZSTD_d_windowLogMax, kZstdMaxWindowLog);
    return context;
}

std::optional<ZstdFrameError> DecodeZstdFrame(ZSTD_DCtx_s* context, const ZstdFrame& frame,
                                              const std::vector<std::uint8_t>& input,
                                              std::vector<std::uint8_t>& output) {
    output.resize(static_cast<std::size_t>(frame.imageSize));
    // At once, straight into the output: the fast way, for a sound frame.
    ZSTD_DCtx_reset(context, ZSTD_reset_session_only);
    const std::size_t decoded =
        ZSTD_decompressDCtx(context, output.data(), output.size(), input.data(), input.size());
    // An exact match means the frame decoded to its stated size; an error or a shorter result
    // falls through to the sliced pass.
    if (decoded == output.size()) {
        return std::nullopt;
    }
    // Again by slices of the input, to place the failure within one slice: the error names
    // the slice's end.
    constexpr std::size_t kSlice = 128 << 10;
    ZSTD_DCtx_reset(context, ZSTD_reset_session_only);
    ZSTD_inBuffer in{input.data(), 0, 0};
    ZSTD_outBuffer out{output.data(), output.size(), 0};
    std::size_t result = 1;
    while (result != 0) {
        // The input limit grows by one slice each pass, capped at the frame's length. Example: 300
        // KiB gives limits of 128, 256 and 300 KiB.
        in.size = std::min(input.size(), in.pos + kSlice);
        const std::size_t before = in.pos + out.pos;
        result = ZSTD_decompressStream(context, &out, &in);
        const std::int64_t at = frame.compressedOffset + static_cast<std::int64_t>(in.size);
        if (ZSTD_isError(result)) {
            return ZstdFrameError{
                Format("The zstd data is damaged: %s.", ZSTD_getErrorName(result)), at};
        }
        // No progress with the output full means the frame holds more than stated; otherwise the
        // input ran out.
        if (result != 0 && in.pos + out.pos == before) {
            return ZstdFrameError{
                out.pos == out.size
                    ? "The frame holds more than the size that the file states for it."
                    : kTruncatedReason,
                at};
        }
    }
    // Once the frame ends, the output must be full and all input used. Bytes left over mean the
    // frame ended before its stated length.
    if (out.pos != out.size || in.pos != input.size()) {
        return ZstdFrameError{"The frame's size differs from the one that the file states for it.",
                              frame.compressedOffset + static_cast<std::int64_t>(in.pos)};
    }
    return std::nullopt;
}

}  // namespace varnel
