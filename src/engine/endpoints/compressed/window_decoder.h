// The image stored as it is in one byte range of the file: a raw image, or a fixed virtual
// hard disk without its footer.
#pragma once

#include "engine/endpoints/compressed/image_decoder.h"

namespace varnel {

class WindowDecoder : public ImageDecoder {
  public:
    // The image is the bytes [begin, begin + size) of the source.
    WindowDecoder(CompressedSource& source, ImageFormat format, std::int64_t begin,
                  std::int64_t size);

    std::optional<std::int64_t> ImageSize() const override { return size_; }
    std::size_t Read(void* buffer, std::size_t count) override;
    void Seek(std::int64_t imageOffset) override;
    std::int64_t Position() const override { return position_; }
    std::int64_t CompressedPosition() const override { return begin_ + position_; }
    std::int64_t CompressedLength() const override { return length_; }
    ImageFormat FileFormat() const override { return format_; }

  private:
    CompressedSource& source_;
    ImageFormat format_;
    std::int64_t begin_;
    std::int64_t size_;
    std::int64_t length_;
    std::int64_t position_ = 0;
};

}  // namespace varnel
