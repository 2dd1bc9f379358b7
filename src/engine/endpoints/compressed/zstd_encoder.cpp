#include "engine/endpoints/compressed/zstd_encoder.h"

#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/errors.h"
#include "engine/format.h"

namespace varnel {

void ZstdEncoder::CCtxFree::operator()(ZSTD_CCtx_s* context) const {
    ZSTD_freeCCtx(context);
}

ZstdEncoder::CCtxPtr ZstdEncoder::MakeContext(int level) {
    CCtxPtr context(ZSTD_createCCtx());
    if (!context) {
        throw std::bad_alloc();
    }
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_compressionLevel, level);
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_checksumFlag, 1);
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_contentSizeFlag, 1);
    return context;
}

// One frame: the image bytes in, the compressed frame out once a worker is done with it.
struct ZstdEncoder::Job {
    std::vector<std::uint8_t> input;
    std::vector<std::uint8_t> output;
    std::size_t outputSize = 0;
    std::string error;  // the compressor's complaint, if any
    bool done = false;
};

ZstdEncoder::ZstdEncoder(CompressedSink& sink, const ZstdEncoderOptions& options,
                         ZstdFrameIndex written)
    : sink_(sink), options_(options), written_(std::move(written)), compressedEnd_(sink.Length()) {
    options_.frameSize =
        std::clamp<std::size_t>(options_.frameSize, 1, static_cast<std::size_t>(kZstdMaxFrameSize));
    unsigned threads = options_.threads ? options_.threads : std::thread::hardware_concurrency();
    threads = std::max(threads, 1u);
    // Fails here, in the caller's thread, for a level zstd does not take.
    MakeContext(options_.level);
    for (unsigned i = 0; i < threads; ++i) {
        workers_.emplace_back([this] { Work(); });
    }
}

ZstdEncoder::~ZstdEncoder() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    workReady_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void ZstdEncoder::Compress(Job& job, ZSTD_CCtx* context) {
    const std::size_t bound = ZSTD_compressBound(job.input.size());
    if (job.output.size() < bound) {
        job.output.resize(bound);
    }
    const std::size_t result =
        ZSTD_compress2(context, job.output.data(), bound, job.input.data(), job.input.size());
    if (ZSTD_isError(result)) {
        job.error = ZSTD_getErrorName(result);
    } else {
        job.outputSize = result;
    }
}

void ZstdEncoder::Work() {
    const CCtxPtr context = MakeContext(options_.level);
    std::unique_lock lock(mutex_);
    for (;;) {
        workReady_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) {
            return;
        }
        RunQueued(lock, context.get());
    }
}

void ZstdEncoder::RunQueued(std::unique_lock<std::mutex>& lock, ZSTD_CCtx* context) {
    const std::shared_ptr<Job> job = queue_.front();
    queue_.pop_front();
    lock.unlock();
    Compress(*job, context);
    lock.lock();
    job->done = true;
    jobDone_.notify_all();
}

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
        if (current_.capacity() < options_.frameSize) {
            current_ = TakeBuffer(freeInputs_);
            current_.reserve(options_.frameSize);
        }
        const std::size_t n = std::min(count, options_.frameSize - current_.size());
        current_.insert(current_.end(), bytes, bytes + n);
        bytes += n;
        count -= n;
        if (current_.size() == options_.frameSize) {
            Submit();
        }
    }
}

void ZstdEncoder::Submit() {
    auto job = std::make_shared<Job>();
    job->input = std::move(current_);
    job->output = TakeBuffer(freeOutputs_);
    current_.clear();
    {
        std::lock_guard lock(mutex_);
        inOrder_.push_back(job);
        queue_.push_back(job);
    }
    workReady_.notify_one();
    // Keeps every worker busy and one frame ready behind each; waits only beyond that.
    WriteDone(inOrder_.size() > 2 * workers_.size());
}

void ZstdEncoder::WriteDone(bool wait) {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            if (inOrder_.empty()) {
                return;
            }
            // While it waits, the writing thread compresses a queued frame itself.
            while (wait && !inOrder_.front()->done) {
                if (queue_.empty()) {
                    jobDone_.wait(lock);
                } else {
                    if (!callerContext_) {
                        callerContext_ = MakeContext(options_.level);
                    }
                    RunQueued(lock, callerContext_.get());
                }
            }
            if (!inOrder_.front()->done) {
                return;
            }
            job = inOrder_.front();
            inOrder_.pop_front();
        }
        wait = false;
        if (!job->error.empty()) {
            throw EWriteError(
                Format("Cannot compress the image with zstd. %s.", job->error.c_str()));
        }
        sink_.Write(job->output.data(), job->outputSize);
        written_.push_back({compressedEnd_, static_cast<std::int64_t>(job->outputSize),
                            CompleteImageBytes(), static_cast<std::int64_t>(job->input.size())});
        compressedEnd_ += static_cast<std::int64_t>(job->outputSize);
        job->input.clear();
        freeInputs_.push_back(std::move(job->input));
        freeOutputs_.push_back(std::move(job->output));
    }
}

void ZstdEncoder::Finish() {
    if (!current_.empty()) {
        Submit();
    }
    while (!inOrder_.empty()) {
        WriteDone(true);
    }
    const std::vector<std::uint8_t> table = MakeZstdSeekTable(written_);
    sink_.Write(table.data(), table.size());
    sink_.Flush();
}

std::int64_t ZstdEncoder::CompleteImageBytes() const {
    return written_.empty() ? 0 : written_.back().imageOffset + written_.back().imageSize;
}

}  // namespace varnel
