/*
 * Implements the format-independent part of stream decoding. Read calls the format's DecodeSome
 * until the caller's buffer is full or the data ends, checking the produced bytes against the size
 * the file states. Seek goes forward by decoding and discarding bytes. To go back, it rewinds the
 * input to its start, calls Restart, and decodes forward from image offset 0.
 */
#include "engine/endpoints/compressed/stream_decoder.h"

#include <algorithm>

#include "engine/endpoints/compressed/decode_error.h"
#include "engine/format.h"

namespace varnel {

StreamDecoder::StreamDecoder(CompressedSource& source, ImageFormat format, std::int64_t begin,
                             std::int64_t end, std::optional<std::int64_t> imageSize)
    : input_(source, begin, end),
      format_(format),
      compressedLength_(source.Length()),
      imageSize_(imageSize) {}

void StreamDecoder::Fail(const std::string& reason) const {
    // The reported offset is that of the next compressed byte not yet consumed.
    ThrowDecodeError(input_.Source().Name(), input_.Position(), reason);
}

void StreamDecoder::RefillOrFail() {
    if (!input_.Refill()) {
        Fail(kTruncatedReason);
    }
}

std::size_t StreamDecoder::Read(void* buffer, std::size_t count) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count && !ended_) {
        const std::size_t got = DecodeSome(out + done, count - done);
        // A zero count is the only end signal, and once it is seen, further Reads return 0 until a
        // Seek backwards or SetPosition clears ended_.
        if (got == 0) {
            ended_ = true;
            if (imageSize_ && position_ != *imageSize_) {
                Fail(
                    Format("The image ends at byte %lld, before the size of %lld bytes that "
                           "the file states.",
                           static_cast<long long>(position_), static_cast<long long>(*imageSize_)));
            }
            break;
        }
        // This is checked before advancing: with a stated size of 1000, a position of 900 and 150
        // new bytes, it fails instead of counting past the end.
        if (imageSize_ && got > static_cast<std::size_t>(*imageSize_ - position_)) {
            Fail(Format("The image goes on past the size of %lld bytes that the file states.",
                        static_cast<long long>(*imageSize_)));
        }
        position_ += static_cast<std::int64_t>(got);
        done += got;
    }
    return done;
}

void StreamDecoder::Seek(std::int64_t imageOffset) {
    if (imageOffset < position_) {
        // The input must be rewound before Restart, which expects the input to be at the start
        // already.
        input_.Rewind(input_.Begin());
        Restart();
        position_ = 0;
        ended_ = false;
    }
    SkipTo(imageOffset);
}

void StreamDecoder::SkipTo(std::int64_t imageOffset) {
    // Scratch is the distance to skip, capped at 1 MiB, and is empty when the offset is not ahead.
    std::vector<std::uint8_t> scratch(std::min<std::int64_t>(
        std::max<std::int64_t>(imageOffset - position_, 0), std::int64_t{1} << 20));
    while (position_ < imageOffset) {
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(imageOffset - position_, std::int64_t(scratch.size())));
        // At the end of the data Read returns 0, so a seek past the end stops at the image's end.
        if (Read(scratch.data(), want) == 0) {
            break;
        }
    }
}

}  // namespace varnel
