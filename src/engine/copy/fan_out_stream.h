// The target of a copy that writes one image to several targets at once. Every write is copied
// once into a shared buffer and handed to each target's writer, a thread of its own, so that the
// targets are written side by side and the copy waits only when the slowest of them is a few
// buffers behind. A target whose write or flush fails is dropped and its failure kept; the
// others go on, and the stream itself fails only once every target has.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "engine/copy/copy_passes.h"
#include "engine/copy/sector_patches.h"
#include "engine/endpoints/image_stream.h"

namespace varnel {

class FanOutStream final : public ImageStream {
  public:
    // One target: what it is written through and how its image differs from the one written.
    struct Target {
        ImageStream* stream = nullptr;  // open for writing; outlives the fan-out
        // The image bytes it takes: a target fitted to its smaller size gets nothing past that.
        std::int64_t imageEnd = 0;
        std::span<const SectorPatch> patches;  // laid over what it is written
        // Told every whole 512-byte sector as it is written to the target, on its writer's
        // thread; may be empty.
        CopyPasses::Recorder recorder;
    };

    explicit FanOutStream(std::vector<Target> targets);
    // Ends the writers; writes still queued are dropped (Flush first to have them written).
    ~FanOutStream() override;
    FanOutStream(const FanOutStream&) = delete;
    FanOutStream& operator=(const FanOutStream&) = delete;

    // A copy never reads its target: 0.
    std::int32_t Read(void* buffer, std::int32_t count) override;
    // Hands the bytes to every target still written and returns `count` at once, waiting only
    // for a free buffer; 0 when no target is left.
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    void SetPosition(std::int64_t position) override;
    // True when every target can be positioned.
    bool CanSeek() const override;
    // Waits until every target has written what it was handed, then flushes each; false when
    // no target is left.
    bool Flush() override;
    // The same with each target's Finish (a compressed file's last frame and index) in place of
    // its flush.
    bool Finish() override;

    // ERROR_WRITE_FAULT, "Every target failed.": what a write or flush that failed meets.
    win::DWORD LastError() const override;
    std::string LastErrorText() const override;
    // The first target's name.
    const std::string& FileName() const override;

    // Why target `index` was dropped (the write's or flush's error, with its name and byte);
    // empty while it takes every write. Asked after Flush.
    std::string FailureOf(std::size_t index) const;
    // The bytes written to target `index`. Asked after Flush.
    std::int64_t BytesWritten(std::size_t index) const;

  private:
    struct Buffer;
    struct Writer;
    // What a writer is handed: a buffer to write, or a flush or finish of its target.
    struct Task {
        enum class Kind { Write, Flush, Finish } kind = Kind::Write;
        Buffer* buffer = nullptr;  // Write
    };

    // Ends the writers and waits for them.
    void Stop();
    void Run(Writer& writer);
    // Writes the buffer to the writer's target; false when that failed (the failure is kept).
    bool WriteTo(Writer& writer, const Buffer& buffer);
    // Flushes or finishes the writer's target; false when that failed (the failure is kept).
    bool EndTarget(Writer& writer, Task::Kind kind);
    // Hands every target still written a flush or finish and waits until each has done it.
    bool EndTargets(Task::Kind kind);
    Buffer& FreeBuffer(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<Buffer>> buffers_;
    std::vector<std::unique_ptr<Writer>> writers_;
    std::size_t left_ = 0;    // targets not dropped
    std::size_t ending_ = 0;  // writers yet to flush or finish for the Flush or Finish that waits
    bool quit_ = false;
    std::int64_t position_ = 0;
};

}  // namespace varnel
