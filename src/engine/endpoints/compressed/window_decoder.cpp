/*
 * Serves the image as one fixed byte range of the compressed source. Each read seeks the source to
 * the range's start plus the image position and reads until the request, cut to what remains of
 * the range, is filled. Seek only moves the position, clamped to the range.
 */
#include "engine/endpoints/compressed/window_decoder.h"

#include <algorithm>

#include "engine/endpoints/compressed/decode_error.h"

namespace varnel {

WindowDecoder::WindowDecoder(CompressedSource& source, ImageFormat format, std::int64_t begin,
                             std::int64_t size)
    : source_(source), format_(format), begin_(begin), size_(size), length_(source.Length()) {}

std::size_t WindowDecoder::Read(void* buffer, std::size_t count) {
    // Example: size 100, position 90, count 64 gives want 10; at the range's end want is 0 and
    // nothing is read.
    const auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(count), size_ - position_));
    source_.Seek(begin_ + position_);
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < want) {
        const std::size_t got = source_.Read(out + done, want - done);
        if (got == 0) {
            ThrowDecodeError(source_.Name(), begin_ + position_,
                             "The file ends before the image it holds.");
        }
        done += got;
        position_ += static_cast<std::int64_t>(got);
    }
    return done;
}

void WindowDecoder::Seek(std::int64_t imageOffset) {
    position_ = std::clamp<std::int64_t>(imageOffset, 0, size_);
}

}  // namespace varnel
