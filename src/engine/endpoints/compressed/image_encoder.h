// Writing an image into a compressed file: image bytes go in, in order, and the encoder writes
// the compressed form to its sink.
#pragma once

#include <cstddef>
#include <cstdint>

namespace varnel {

class ImageEncoder {
  public:
    virtual ~ImageEncoder() = default;
    // Takes the next `count` image bytes. Raises EWriteError when the sink cannot take the
    // compressed bytes.
    virtual void Write(const void* data, std::size_t count) = 0;
    // Compresses and writes what is still held, closes the format and flushes the sink. An
    // encoder destroyed without Finish() leaves the sink with what was written whole so far.
    virtual void Finish() = 0;
    // How many image bytes lie in compressed units that are wholly written to the sink: the
    // most a resume map may record. Asked from the thread that writes.
    virtual std::int64_t CompleteImageBytes() const = 0;
};

}  // namespace varnel
