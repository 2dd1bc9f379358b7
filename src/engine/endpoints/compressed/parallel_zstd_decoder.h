// Decoding a zstd file whose frames are all listed (by its seek table or by their content
// sizes) and small enough to hold whole: frames are decoded on worker threads, several ahead
// of the reader, and handed out in order. A seek starts again at the frame that holds the
// offset.
#pragma once

#include <memory>
#include <vector>

#include "engine/endpoints/compressed/image_decoder.h"
#include "engine/endpoints/compressed/ordered_workers.h"
#include "engine/endpoints/compressed/zstd_frame_decode.h"
#include "engine/endpoints/compressed/zstd_frames.h"

namespace varnel {

class ParallelZstdDecoder : public ImageDecoder {
  public:
    // `frames` is not empty and no frame holds more than kZstdMaxFrameSize bytes.
    ParallelZstdDecoder(CompressedSource& source, ZstdFrameIndex frames, unsigned threads);

    std::optional<std::int64_t> ImageSize() const override { return size_; }
    std::size_t Read(void* buffer, std::size_t count) override;
    void Seek(std::int64_t imageOffset) override;
    std::int64_t Position() const override { return position_; }
    std::int64_t CompressedPosition() const override;
    std::int64_t CompressedLength() const override { return length_; }
    ImageFormat FileFormat() const override { return ImageFormat::Zstd; }

  private:
    struct Job;
    // Reads the next frames' compressed bytes and hands them to the workers, up to the number
    // in flight.
    void Schedule();
    // The decoded frame at the front, once it is decoded; raises its decode error.
    Job& Front();

    CompressedSource& source_;
    ZstdFrameIndex frames_;
    std::int64_t size_;
    std::int64_t length_;
    std::int64_t position_ = 0;
    std::size_t nextFrame_ = 0;  // the next frame to schedule
    std::size_t inFlightLimit_;
    std::vector<std::shared_ptr<Job>> spare_;  // decoded jobs whose buffers are used again
    OrderedWorkers<Job, ZstdDContext> workers_;
};

}  // namespace varnel
