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
    std::optional<ZstdFrameError> error;
    bool done = false;
};

namespace {

// Frames in flight: two for each worker and one more, within a budget of memory.
std::size_t InFlightLimit(const ZstdFrameIndex& frames, unsigned threads) {
    constexpr std::int64_t kBudget = 256 << 20;
    const std::int64_t largest =
        std::max_element(frames.begin(), frames.end(), [](const auto& a, const auto& b) {
            return a.imageSize + a.compressedSize < b.imageSize + b.compressedSize;
        })->imageSize;
    const auto affordable = static_cast<std::size_t>(kBudget / std::max<std::int64_t>(largest, 1));
    return std::clamp<std::size_t>(affordable, 2, 2 * std::size_t{std::max(threads, 1u)} + 1);
}

}  // namespace

ParallelZstdDecoder::ParallelZstdDecoder(CompressedSource& source, ZstdFrameIndex frames,
                                         unsigned threads)
    : source_(source),
      frames_(std::move(frames)),
      size_(frames_.back().imageOffset + frames_.back().imageSize),
      length_(source.Length()),
      inFlightLimit_(InFlightLimit(frames_, threads)) {
    threads = std::clamp<unsigned>(threads, 1, static_cast<unsigned>(inFlightLimit_));
    for (unsigned i = 0; i < threads; ++i) {
        workers_.emplace_back([this] { Work(); });
    }
}

ParallelZstdDecoder::~ParallelZstdDecoder() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    workReady_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void ParallelZstdDecoder::Work() {
    std::optional<ZstdDContext> context;
    std::unique_lock lock(mutex_);
    for (;;) {
        workReady_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) {
            return;
        }
        const std::shared_ptr<Job> job = queue_.front();
        queue_.pop_front();
        lock.unlock();
        try {
            if (!context) {
                context = MakeZstdDContext();
            }
            job->error = DecodeZstdFrame(context->get(), job->frame, job->input, job->output);
        } catch (const std::bad_alloc&) {
            job->error = ZstdFrameError{"There is not enough memory to decode the zstd data.",
                                        job->frame.compressedOffset};
        }
        lock.lock();
        job->done = true;
        jobDone_.notify_all();
    }
}

void ParallelZstdDecoder::Schedule() {
    while (inOrder_.size() < inFlightLimit_ && nextFrame_ < frames_.size()) {
        std::shared_ptr<Job> job;
        if (spare_.empty()) {
            job = std::make_shared<Job>();
        } else {
            job = std::move(spare_.back());
            spare_.pop_back();
        }
        job->frame = frames_[nextFrame_++];
        job->error.reset();
        job->done = false;
        job->input.resize(static_cast<std::size_t>(job->frame.compressedSize));
        if (!ReadExactly(source_, job->frame.compressedOffset, job->input.data(),
                         job->input.size())) {
            ThrowDecodeError(source_.Name(), length_,
                             "The file ends in the middle of its compressed data.");
        }
        std::lock_guard lock(mutex_);
        inOrder_.push_back(job);
        queue_.push_back(job);
        workReady_.notify_one();
    }
}

ParallelZstdDecoder::Job& ParallelZstdDecoder::Front() {
    Schedule();
    std::unique_lock lock(mutex_);
    jobDone_.wait(lock, [this] { return inOrder_.front()->done; });
    Job& job = *inOrder_.front();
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
        const std::int64_t inFrame = position_ - job.frame.imageOffset;
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(
            static_cast<std::int64_t>(count - done), job.frame.imageSize - inFrame));
        std::memcpy(out + done, job.output.data() + inFrame, n);
        done += n;
        position_ += static_cast<std::int64_t>(n);
        if (position_ == job.frame.imageOffset + job.frame.imageSize) {
            std::lock_guard lock(mutex_);
            spare_.push_back(std::move(inOrder_.front()));
            inOrder_.pop_front();
        }
    }
    return done;
}

void ParallelZstdDecoder::Drain() {
    std::unique_lock lock(mutex_);
    jobDone_.wait(lock, [this] {
        return std::all_of(inOrder_.begin(), inOrder_.end(),
                           [](const auto& job) { return job->done; });
    });
    for (auto& job : inOrder_) {
        spare_.push_back(std::move(job));
    }
    inOrder_.clear();
}

void ParallelZstdDecoder::Seek(std::int64_t imageOffset) {
    imageOffset = std::clamp<std::int64_t>(imageOffset, 0, size_);
    Drain();
    // The last frame that begins at or before the offset.
    const auto frame = std::upper_bound(
        frames_.begin(), frames_.end(), imageOffset,
        [](std::int64_t offset, const ZstdFrame& f) { return offset < f.imageOffset; });
    nextFrame_ = static_cast<std::size_t>(frame - frames_.begin()) - 1;
    position_ = imageOffset;
}

std::int64_t ParallelZstdDecoder::CompressedPosition() const {
    if (position_ >= size_) {
        return length_;
    }
    const auto frame = std::upper_bound(
        frames_.begin(), frames_.end(), position_,
        [](std::int64_t offset, const ZstdFrame& f) { return offset < f.imageOffset; });
    return (frame - 1)->compressedOffset;
}

}  // namespace varnel
