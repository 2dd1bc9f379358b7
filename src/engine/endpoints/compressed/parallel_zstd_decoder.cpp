/*
 * Decodes zstd frames ahead of the reader. Schedule reads each frame's compressed bytes on the
 * calling thread and submits them to OrderedWorkers, whose threads decode them with their own
 * contexts. Read copies from the frame at the front and, once that frame is used up, moves its job
 * into spare_ so that its buffers serve a later frame. Seek waits for every job in flight,
 * recycles them, and restarts scheduling at the frame holding the offset.
 */
#include "engine/endpoints/compressed/parallel_zstd_decoder.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/endpoints/compressed/decode_error.h"
#include "engine/endpoints/compressed/input_window.h"
#include "engine/endpoints/compressed/zstd_frame_decode.h"

namespace varnel {

// One frame: its compressed bytes in, its image bytes out, or where and why decoding failed.
struct ParallelZstdDecoder::Job {
    ZstdFrame frame;
    std::vector<std::uint8_t> input;
    std::vector<std::uint8_t> output;
    // Set by the worker instead of throwing, so that Front can raise it with the file's name on
    // the reading thread.
    std::optional<ZstdFrameError> error;
};

namespace {

// Frames in flight: two for each worker and one more, within a budget of memory.
std::size_t InFlightLimit(const ZstdFrameIndex& frames, unsigned threads) {
    constexpr std::int64_t kBudget = 256 << 20;
    // The frame list must not be empty, or there is no largest element.
    const std::int64_t largest =
        std::max_element(frames.begin(), frames.end(), [](const auto& a, const auto& b) {
            return a.imageSize < b.imageSize;
        })->imageSize;
    const auto affordable = static_cast<std::size_t>(kBudget / std::max<std::int64_t>(largest, 1));
    // With a largest frame of 32 MiB and 4 threads, 256/32 = 8 frames fit within the cap of 9,
    // giving 8. A 1 MiB largest frame gives 9, the cap. A 200 MiB frame gives 1, which is raised
    // to 2.
    return std::clamp<std::size_t>(affordable, 2, 2 * std::size_t{std::max(threads, 1u)} + 1);
}

}  // namespace

ParallelZstdDecoder::ParallelZstdDecoder(CompressedSource& source, ZstdFrameIndex frames,
                                         unsigned threads)
    : source_(source),
      frames_(std::move(frames)),
      size_(frames_.back().imageOffset + frames_.back().imageSize),
      length_(source.Length()),
      inFlightLimit_(InFlightLimit(frames_, threads)),
      workers_(std::clamp<unsigned>(threads, 1, static_cast<unsigned>(inFlightLimit_)),
               MakeZstdDContext, [](Job& job, ZstdDContext& context) {
                   job.error = DecodeZstdFrame(context.get(), job.frame, job.input, job.output);
               }) {}

void ParallelZstdDecoder::Schedule() {
    while (workers_.InFlight() < inFlightLimit_ && nextFrame_ < frames_.size()) {
        std::shared_ptr<Job> job;
        // Spare jobs keep their vectors, so resize usually reuses capacity instead of allocating.
        if (spare_.empty()) {
            job = std::make_shared<Job>();
        } else {
            job = std::move(spare_.back());
            spare_.pop_back();
        }
        job->frame = frames_[nextFrame_++];
        job->input.resize(static_cast<std::size_t>(job->frame.compressedSize));
        if (!ReadExactly(source_, job->frame.compressedOffset, job->input.data(),
                         job->input.size())) {
            // A short read of a listed frame is reported at the end of the file as truncation.
            ThrowDecodeError(source_.Name(), length_, kTruncatedReason);
        }
        workers_.Submit(std::move(job));
    }
}

ParallelZstdDecoder::Job& ParallelZstdDecoder::Front() {
    Schedule();
    // Waiting here also runs queued frames on this thread, and a worker's exception is raised
    // again here.
    Job& job = *workers_.Front();
    if (job.error) {
        ThrowDecodeError(source_.Name(), job.error->compressedByte, job.error->reason);
    }
    return job;
}

std::size_t ParallelZstdDecoder::Read(void* buffer, std::size_t count) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count && position_ < size_) {
        Job& job = Front();
        // For example, a frame at image offset 4096 holding 1000 bytes, read from position 4500,
        // gives inFrame = 404, and at most 596 bytes are copied.
        const std::int64_t inFrame = position_ - job.frame.imageOffset;
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(
            static_cast<std::int64_t>(count - done), job.frame.imageSize - inFrame));
        std::memcpy(out + done, job.output.data() + inFrame, n);
        done += n;
        position_ += static_cast<std::int64_t>(n);
        if (position_ == job.frame.imageOffset + job.frame.imageSize) {
            // Front returns a reference, so the shared pointer is taken from the workers again
            // before the entry is popped.
            spare_.push_back(workers_.Front());
            workers_.PopFront();
        }
    }
    return done;
}

void ParallelZstdDecoder::Seek(std::int64_t imageOffset) {
    imageOffset = std::clamp<std::int64_t>(imageOffset, 0, size_);
    // Drain waits for every frame in flight, finished or not, so that none is still decoding into
    // a buffer that is about to be reused.
    for (std::shared_ptr<Job>& job : workers_.Drain()) {
        spare_.push_back(std::move(job));
    }
    nextFrame_ = static_cast<std::size_t>(FrameHolding(frames_, imageOffset) - frames_.begin());
    position_ = imageOffset;
}

// Reports where the compressed bytes of the frame holding the position begin, and the file's
// length once the image is fully read.
std::int64_t ParallelZstdDecoder::CompressedPosition() const {
    if (position_ >= size_) {
        return length_;
    }
    return FrameHolding(frames_, position_)->compressedOffset;
}

}  // namespace varnel
