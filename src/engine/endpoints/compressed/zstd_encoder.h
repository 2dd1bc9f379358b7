// Writing a seekable .zst: a sequence of independent zstd frames, each holding `frameSize`
// image bytes (the last one fewer) with its content size and content checksum, followed by
// the seek table. Frames are compressed on worker threads and written in order.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/endpoints/compressed/byte_stream.h"
#include "engine/endpoints/compressed/image_encoder.h"
#include "engine/endpoints/compressed/ordered_workers.h"
#include "engine/endpoints/compressed/zstd_frames.h"

struct ZSTD_CCtx_s;

namespace varnel {

struct ZstdEncoderOptions {
    int level = 3;
    // 4 MiB: as fast as larger frames or faster (less memory in flight), within 1% of one
    // long zstd stream in size, and a resume loses at most this much.
    std::size_t frameSize = 4 << 20;
    unsigned threads = 0;  // 0: one per processor
};

class ZstdEncoder : public ImageEncoder {
  public:
    // Writes after the sink's end. `written` lists the frames already in the sink (a resumed
    // file, see PrepareZstdResume); the seek table lists them too. Raises EWriteError for a
    // level zstd does not take.
    ZstdEncoder(CompressedSink& sink, const ZstdEncoderOptions& options,
                ZstdFrameIndex written = {});

    void Write(const void* data, std::size_t count) override;
    void Finish() override;
    std::int64_t CompleteImageBytes() const override;

  private:
    struct Frame;
    struct CCtxFree {
        void operator()(ZSTD_CCtx_s* context) const;
    };
    using CCtxPtr = std::unique_ptr<ZSTD_CCtx_s, CCtxFree>;
    static CCtxPtr MakeContext(int level);
    static void Compress(Frame& frame, CCtxPtr& context);

    void Submit();
    // Writes the frames at the front that are compressed; with `wait`, at least one.
    void WriteDone(bool wait);
    std::vector<std::uint8_t> TakeBuffer(std::vector<std::vector<std::uint8_t>>& pool);

    CompressedSink& sink_;
    ZstdEncoderOptions options_;
    ZstdFrameIndex written_;
    std::int64_t compressedEnd_;
    std::vector<std::uint8_t> current_;
    std::vector<std::vector<std::uint8_t>> freeInputs_, freeOutputs_;
    OrderedWorkers<Frame, CCtxPtr> workers_;
};

}  // namespace varnel
