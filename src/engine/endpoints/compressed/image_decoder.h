// Reading the image inside a compressed or container file, one interface for every format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/endpoints/compressed/byte_stream.h"
#include "engine/endpoints/compressed/image_format.h"

namespace varnel {

class ImageDecoder {
  public:
    virtual ~ImageDecoder() = default;

    // The image's size in bytes where the format states it exactly; nothing where it does not
    // (gzip, bzip2).
    virtual std::optional<std::int64_t> ImageSize() const = 0;
    // Decodes up to `count` image bytes at the current image offset into `buffer`; fewer only
    // at the image's end, 0 there. Checksums are verified on the way; a corrupt or truncated
    // file raises EReadError "Cannot decode file "%s" at compressed byte %lld. %s".
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    // Moves to an image offset (at most the image's end: decoding stops there). Formats that
    // cannot jump decode up to it, from the start again when it lies behind.
    virtual void Seek(std::int64_t imageOffset) = 0;
    // The image offset of the next Read.
    virtual std::int64_t Position() const = 0;
    // How far into the compressed file decoding has come, in bytes: what the gauge follows
    // where the image's size is unknown.
    virtual std::int64_t CompressedPosition() const = 0;
    // The compressed file's length.
    virtual std::int64_t CompressedLength() const = 0;
    virtual ImageFormat FileFormat() const = 0;
};

// Detects the file's format (DetectImageFormat) and opens the decoder for it. The source must
// outlive the decoder. Raises EReadError for a file that cannot be decoded from its start.
std::unique_ptr<ImageDecoder> OpenImageDecoder(CompressedSource& source);

}  // namespace varnel
