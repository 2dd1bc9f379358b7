/*
 * Reads one byte range of the source through a buffer of at most one piece. Refill loads the next
 * piece only once the decoder has consumed every buffered byte, and Consume advances within that
 * piece. Rewind drops the buffer so that the next Refill starts at another offset. ReadExactly is
 * a separate, unbuffered read.
 */
#include "engine/endpoints/compressed/input_window.h"

#include <algorithm>

namespace varnel {

namespace {
constexpr std::size_t kPieceSize = 1 << 20;
}

// The buffer is the range's length held between 1 byte and one piece: a 300-byte range gets 300
// bytes, and an empty range still gets 1.
InputWindow::InputWindow(CompressedSource& source, std::int64_t begin, std::int64_t end)
    : source_(source),
      begin_(begin),
      end_(end),
      next_(begin),
      buffer_(static_cast<std::size_t>(
          std::clamp<std::int64_t>(end - begin, 1, static_cast<std::int64_t>(kPieceSize)))) {}

void InputWindow::Rewind(std::int64_t position) {
    next_ = position;
    filled_ = used_ = 0;
}

bool InputWindow::Refill() {
    // Unconsumed bytes are kept, since refilling now would overwrite them.
    if (Available() > 0) {
        return true;
    }
    filled_ = used_ = 0;
    if (next_ >= end_) {
        return false;
    }
    const auto count = static_cast<std::size_t>(
        std::min<std::int64_t>(end_ - next_, static_cast<std::int64_t>(buffer_.size())));
    // Seeking before every piece keeps the window right even if other reads on the same source
    // moved its position in between.
    source_.Seek(next_);
    while (filled_ < count) {
        const std::size_t got = source_.Read(buffer_.data() + filled_, count - filled_);
        if (got == 0) {
            break;
        }
        filled_ += got;
    }
    next_ += static_cast<std::int64_t>(filled_);
    if (filled_ < count) {
        end_ = next_;  // the file is shorter than it was measured
    }
    return filled_ > 0;
}

// A negative position fails before any seek; after a short read the buffer holds only the bytes
// that arrived.
bool ReadExactly(CompressedSource& source, std::int64_t position, void* buffer, std::size_t count) {
    if (position < 0) {
        return false;
    }
    source.Seek(position);
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const std::size_t got = source.Read(bytes + done, count - done);
        if (got == 0) {
            return false;
        }
        done += got;
    }
    return true;
}

}  // namespace varnel
