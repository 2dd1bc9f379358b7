// The common part of the decoders: the image position, reads that fill the caller's buffer,
// the size check at the end, and seeking by decoding forward (from the start again when the
// offset lies behind). A format supplies Restart() and DecodeSome().
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/endpoints/compressed/image_decoder.h"
#include "engine/endpoints/compressed/input_window.h"

namespace varnel {

class StreamDecoder : public ImageDecoder {
  public:
    std::optional<std::int64_t> ImageSize() const override { return imageSize_; }
    std::size_t Read(void* buffer, std::size_t count) override;
    void Seek(std::int64_t imageOffset) override;
    std::int64_t Position() const override { return position_; }
    std::int64_t CompressedPosition() const override { return input_.Position(); }
    std::int64_t CompressedLength() const override { return compressedLength_; }
    ImageFormat FileFormat() const override { return format_; }

  protected:
    // The compressed data lies in [begin, end) of the source.
    StreamDecoder(CompressedSource& source, ImageFormat format, std::int64_t begin,
                  std::int64_t end, std::optional<std::int64_t> imageSize);

    // Puts the codec back to the start of the data (the input is rewound already).
    virtual void Restart() = 0;
    // Decodes into `out` up to `count` bytes; returns how many, 0 only at the end of the data.
    virtual std::size_t DecodeSome(std::uint8_t* out, std::size_t count) = 0;

    // Raises the decode error at the current compressed position.
    [[noreturn]] void Fail(const std::string& reason) const;
    // Refills the input; fails with "The file ends in the middle of its compressed data."
    // when there is no more.
    void RefillOrFail();
    void SetPosition(std::int64_t position) {
        position_ = position;
        ended_ = false;
    }
    // Decodes and drops bytes up to the image offset (or the end).
    void SkipTo(std::int64_t imageOffset);

    InputWindow input_;

  private:
    ImageFormat format_;
    std::int64_t compressedLength_;
    std::optional<std::int64_t> imageSize_;
    std::int64_t position_ = 0;
    bool ended_ = false;
};

}  // namespace varnel
