// Writing a .gz: one gzip member made with zlib, readable by gzip -d.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/endpoints/compressed/byte_stream.h"
#include "engine/endpoints/compressed/image_encoder.h"

namespace varnel {

class GzipEncoder : public ImageEncoder {
  public:
    // `level` as gzip takes it, 1 to 9 (6 is gzip's own default).
    GzipEncoder(CompressedSink& sink, int level = 6);
    ~GzipEncoder() override;

    void Write(const void* data, std::size_t count) override;
    void Finish() override;
    // A gzip member is whole only once it is finished: 0 before, the image's size after.
    std::int64_t CompleteImageBytes() const override { return finished_ ? total_ : 0; }

  private:
    // Runs deflate over the input it holds with `flush`, writing every full output buffer.
    void Deflate(int flush);

    struct Stream;  // zlib's deflate stream

    CompressedSink& sink_;
    std::unique_ptr<Stream> stream_;
    std::vector<std::uint8_t> output_;
    std::int64_t total_ = 0;
    bool finished_ = false;
};

}  // namespace varnel
