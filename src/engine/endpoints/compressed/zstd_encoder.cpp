/*
 * Compresses the image into independent zstd frames on worker threads, each with its own
 * compression context. Write fills a frame-sized buffer and Submit hands it to the workers.
 * WriteDone takes finished frames from the front in submission order, writes them to the sink and
 * records each frame's offsets. Finish submits the partial last frame, drains the workers and
 * appends a seek table. The table covers every recorded frame, those given as already written
 * included. Input and output buffers return to pools for reuse.
 */
#include "engine/endpoints/compressed/zstd_encoder.h"

#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

#include "engine/errors.h"
#include "engine/format.h"

namespace varnel {

void ZstdEncoder::CCtxFree::operator()(ZSTD_CCtx_s* context) const {
    ZSTD_freeCCtx(context);
}

// Checksum and content-size flags make every frame carry both, which decoders check. A context
// that cannot be created raises std::bad_alloc.
ZstdEncoder::CCtxPtr ZstdEncoder::MakeContext(int level) {
    CCtxPtr context(ZSTD_createCCtx());
    if (!context) {
        throw std::bad_alloc();
    }
    const std::size_t result =
        ZSTD_CCtx_setParameter(context.get(), ZSTD_c_compressionLevel, level);
    if (ZSTD_isError(result)) {
        throw EWriteError(Format("Cannot compress the image with zstd at level %d. %s.", level,
                                 ZSTD_getErrorName(result)));
    }
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_checksumFlag, 1);
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_contentSizeFlag, 1);
    return context;
}

// One frame: the image bytes in, the compressed frame out once it has run.
struct ZstdEncoder::Frame {
    std::vector<std::uint8_t> input;
    std::vector<std::uint8_t> output;
    std::size_t outputSize = 0;
};

ZstdEncoder::ZstdEncoder(CompressedSink& sink, const ZstdEncoderOptions& options,
                         ZstdFrameIndex written)
    : sink_(sink),
      options_(options),
      written_(std::move(written)),
      compressedEnd_(sink.Length()),
      workers_(
          options.threads ? options.threads : std::thread::hardware_concurrency(),
          [level = options.level] { return MakeContext(level); }, Compress) {
    // A frame size of zero would let Write take no bytes on each pass and never finish, hence the
    // lower bound of one.
    options_.frameSize =
        std::clamp<std::size_t>(options_.frameSize, 1, static_cast<std::size_t>(kZstdMaxFrameSize));
    // Fails here, in the caller's thread, for a level zstd does not take.
    MakeContext(options_.level);
}

void ZstdEncoder::Compress(Frame& frame, CCtxPtr& context) {
    // The output buffer is grown only when it is smaller than the bound, so pooled buffers keep
    // their size across frames.
    const std::size_t bound = ZSTD_compressBound(frame.input.size());
    if (frame.output.size() < bound) {
        frame.output.resize(bound);
    }
    // ZSTD_compress2 applies the context's parameters and writes one complete frame into the
    // buffer.
    const std::size_t result = ZSTD_compress2(context.get(), frame.output.data(), bound,
                                              frame.input.data(), frame.input.size());
    if (ZSTD_isError(result)) {
        throw EWriteError(
            Format("Cannot compress the image with zstd. %s.", ZSTD_getErrorName(result)));
    }
    frame.outputSize = result;
}

// An empty pool yields a new empty buffer, which the caller sizes.
std::vector<std::uint8_t> ZstdEncoder::TakeBuffer(std::vector<std::vector<std::uint8_t>>& pool) {
    if (pool.empty()) {
        return {};
    }
    std::vector<std::uint8_t> buffer = std::move(pool.back());
    pool.pop_back();
    return buffer;
}

void ZstdEncoder::Write(const void* data, std::size_t count) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (count > 0) {
        // After Submit, current_ has given its storage away, so a pooled or new buffer is taken
        // and reserved to a full frame.
        if (current_.capacity() < options_.frameSize) {
            current_ = TakeBuffer(freeInputs_);
            current_.reserve(options_.frameSize);
        }
        const std::size_t n = std::min(count, options_.frameSize - current_.size());
        current_.insert(current_.end(), bytes, bytes + n);
        bytes += n;
        count -= n;
        // Only full frames are submitted here; the last, partial one waits for Finish.
        if (current_.size() == options_.frameSize) {
            Submit();
        }
    }
}

void ZstdEncoder::Submit() {
    auto frame = std::make_shared<Frame>();
    frame->input = std::move(current_);
    frame->output = TakeBuffer(freeOutputs_);
    current_.clear();
    workers_.Submit(std::move(frame));
    // Keeps every worker busy and one frame ready behind each; waits only beyond that.
    WriteDone(workers_.InFlight() > 2 * workers_.Threads());
}

void ZstdEncoder::WriteDone(bool wait) {
    while (const std::shared_ptr<Frame> frame = workers_.Front(wait)) {
        workers_.PopFront();
        wait = false;
        sink_.Write(frame->output.data(), frame->outputSize);
        // Records the frame's start in the sink and its compressed length. It also records the
        // image offset where the frame begins, the end of the frames listed so far, and the
        // frame's image length.
        written_.push_back({compressedEnd_, static_cast<std::int64_t>(frame->outputSize),
                            CompleteImageBytes(), static_cast<std::int64_t>(frame->input.size())});
        compressedEnd_ += static_cast<std::int64_t>(frame->outputSize);
        // clear keeps the capacity, so a pooled input buffer comes back already able to hold a
        // full frame.
        frame->input.clear();
        freeInputs_.push_back(std::move(frame->input));
        freeOutputs_.push_back(std::move(frame->output));
    }
}

void ZstdEncoder::Finish() {
    if (!current_.empty()) {
        Submit();
    }
    // Each pass writes at least one frame, so this ends once every submitted frame is in the sink.
    while (workers_.InFlight() > 0) {
        WriteDone(true);
    }
    // The seek table goes after the last frame, which is where ReadZstdSeekTable looks for it.
    const std::vector<std::uint8_t> table = MakeZstdSeekTable(written_);
    sink_.Write(table.data(), table.size());
    sink_.Flush();
}

std::int64_t ZstdEncoder::CompleteImageBytes() const {
    // Example: frames of 4 MiB and 1 MiB starting at 0 and 4 MiB give 5 MiB.
    return written_.empty() ? 0 : written_.back().imageOffset + written_.back().imageSize;
}

}  // namespace varnel
