// Buffered reading of one byte range of a compressed file, for the decoders: they take their
// input from Data()/Available() and say how much they used with Consume().
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/endpoints/compressed/byte_stream.h"

namespace varnel {

class InputWindow {
  public:
    // The bytes [begin, end) of the source.
    InputWindow(CompressedSource& source, std::int64_t begin, std::int64_t end);

    // Drops what is buffered; the next bytes come from `position`.
    void Rewind(std::int64_t position);
    // When nothing is buffered, reads the next piece of the range; false at its end.
    bool Refill();
    const std::uint8_t* Data() const { return buffer_.data() + used_; }
    std::size_t Available() const { return filled_ - used_; }
    void Consume(std::size_t count) { used_ += count; }
    // True when every byte of the range has been consumed.
    bool Exhausted() const { return Available() == 0 && next_ >= end_; }
    // The offset in the file of the next byte not yet consumed.
    std::int64_t Position() const { return next_ - static_cast<std::int64_t>(filled_ - used_); }
    std::int64_t Begin() const { return begin_; }
    std::int64_t End() const { return end_; }
    CompressedSource& Source() const { return source_; }

  private:
    CompressedSource& source_;
    std::int64_t begin_;
    std::int64_t end_;
    std::int64_t next_;  // the file offset after the buffered bytes
    std::vector<std::uint8_t> buffer_;
    std::size_t filled_ = 0;
    std::size_t used_ = 0;
};

// Reads exactly `count` bytes at `position`; false when the file ends before them.
bool ReadExactly(CompressedSource& source, std::int64_t position, void* buffer, std::size_t count);

}  // namespace varnel
