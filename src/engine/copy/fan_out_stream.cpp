/*
 * Write takes a buffer from a fixed pool of eight under the one mutex and copies the bytes in with
 * the lock released. It then queues a Write task on every writer not yet failed and counts those
 * writers in the buffer's users. Each writer thread's Run pops its tasks in order and lowers
 * users, so the buffer goes back to the pool once its last writer has written it. The queues,
 * counts and flags are shared under mutex_, and every change is announced on changed_, which
 * Write, EndTargets and the writers all wait on. Flush and Finish queue an end task behind each
 * live writer's writes and wait for ending_ to fall back to zero.
 */
#include "engine/copy/fan_out_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/aligned_buffer.h"

namespace varnel {

namespace {

// Shared buffers in flight: how far the fastest target may run ahead of the slowest.
constexpr std::size_t kBuffers = 8;
// Targets opened past the system's cache take their writes from aligned memory.
constexpr std::size_t kAlignment = 4096;

}  // namespace

// A pool slot is free only while users is zero and filling is false; its bytes grow to the largest
// write seen and never shrink.
struct FanOutStream::Buffer {
    AlignedBuffer bytes{0, kAlignment};
    std::int64_t offset = 0;
    std::int32_t length = 0;
    std::size_t users = 0;  // writers that have yet to write it
    bool filling = false;   // Write is copying bytes into it
};

// Only the writer's own thread, in WriteTo, touches cursor and patched; queue and failed are
// changed under mutex_.
struct FanOutStream::Writer {
    Target target;
    std::deque<Task> queue;  // in order of writing
    bool failed = false;
    std::string failure;
    std::int64_t written = 0;
    std::int64_t cursor = 0;  // where the target's next write continues; -1 unknown
    AlignedBuffer patched{0, kAlignment};
    std::thread thread;
};

// If starting a thread throws, Stop joins the threads already started before the exception goes
// on, so no joinable thread is destroyed.
FanOutStream::FanOutStream(std::vector<Target> targets) : left_(targets.size()) {
    for (std::size_t k = 0; k < kBuffers; ++k) {
        buffers_.push_back(std::make_unique<Buffer>());
    }
    for (Target& target : targets) {
        writers_.push_back(std::make_unique<Writer>());
        writers_.back()->target = std::move(target);
    }
    try {
        for (const std::unique_ptr<Writer>& writer : writers_) {
            writer->thread = std::thread([this, &writer = *writer] { Run(writer); });
        }
    } catch (...) {
        Stop();
        throw;
    }
}

FanOutStream::~FanOutStream() {
    Stop();
}

void FanOutStream::Stop() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock so that a writer cannot miss the wakeup between its check and its
        // wait; Run returns on quit_ even with tasks still queued.
        quit_ = true;
    }
    changed_.notify_all();
    for (const std::unique_ptr<Writer>& writer : writers_) {
        if (writer->thread.joinable()) {
            writer->thread.join();
        }
    }
}

std::int32_t FanOutStream::Read(void* /*buffer*/, std::int32_t /*count*/) {
    return 0;
}

std::int32_t FanOutStream::Write(const void* bytes, std::int32_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (left_ == 0) {
        return 0;
    }
    Buffer& buffer = FreeBuffer(lock);
    // The copy runs unlocked; filling keeps FreeBuffer from handing this buffer out meanwhile.
    lock.unlock();
    if (buffer.bytes.Size() < static_cast<std::size_t>(count)) {
        buffer.bytes = AlignedBuffer(static_cast<std::size_t>(count), kAlignment);
    }
    std::memcpy(buffer.bytes.Data(), bytes, static_cast<std::size_t>(count));
    lock.lock();
    buffer.filling = false;
    // Writes land at position_, which each write advances: a 4096-byte write at 0 has offset 0 and
    // leaves the position at 4096.
    buffer.offset = position_;
    buffer.length = count;
    for (const std::unique_ptr<Writer>& writer : writers_) {
        if (!writer->failed) {
            writer->queue.push_back({Task::Kind::Write, &buffer});
            ++buffer.users;
        }
    }
    position_ += count;
    changed_.notify_all();
    // Writers may all have failed while the bytes were copied; then users is 0, the buffer stays
    // free and the write returns 0.
    return buffer.users > 0 ? count : 0;
}

FanOutStream::Buffer& FanOutStream::FreeBuffer(std::unique_lock<std::mutex>& lock) {
    for (;;) {
        for (const std::unique_ptr<Buffer>& buffer : buffers_) {
            if (buffer->users == 0 && !buffer->filling) {
                buffer->filling = true;
                return *buffer;
            }
        }
        // No timeout: once all eight buffers are queued, Write waits for the slowest writer to
        // finish one.
        changed_.wait(lock);
    }
}

void FanOutStream::SetPosition(std::int64_t position) {
    const std::lock_guard<std::mutex> lock(mutex_);
    position_ = position;
}

bool FanOutStream::CanSeek() const {
    return std::all_of(writers_.begin(), writers_.end(), [](const std::unique_ptr<Writer>& w) {
        return w->target.stream->CanSeek();
    });
}

bool FanOutStream::Flush() {
    return EndTargets(Task::Kind::Flush);
}

bool FanOutStream::Finish() {
    return EndTargets(Task::Kind::Finish);
}

bool FanOutStream::EndTargets(Task::Kind kind) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (const std::unique_ptr<Writer>& writer : writers_) {
        if (!writer->failed) {
            writer->queue.push_back({kind, nullptr});
            // Counted once per live writer, so the wait below ends only when each of them has
            // reached this task, after all of its queued writes.
            ++ending_;
        }
    }
    changed_.notify_all();
    changed_.wait(lock, [this] { return ending_ == 0; });
    // True while any target is left, even if this flush or finish dropped some.
    return left_ > 0;
}

void FanOutStream::Run(Writer& writer) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return quit_ || !writer.queue.empty(); });
        if (quit_) {
            return;
        }
        const Task task = writer.queue.front();
        writer.queue.pop_front();
        // A failed writer still pops its tasks, without touching its target, so that buffer users
        // and ending_ keep falling.
        const bool dropped = writer.failed;
        lock.unlock();
        const bool done =
            dropped || (task.kind == Task::Kind::Write ? WriteTo(writer, *task.buffer)
                                                       : EndTarget(writer, task.kind));
        lock.lock();
        // A dropped task counts as done, so left_ falls only once per target.
        if (!done) {
            writer.failed = true;
            --left_;
        }
        if (task.kind == Task::Kind::Write) {
            --task.buffer->users;
        } else {
            --ending_;
        }
        changed_.notify_all();
    }
}

bool FanOutStream::WriteTo(Writer& writer, const Buffer& buffer) {
    const Target& target = writer.target;
    const std::int64_t offset = buffer.offset;
    // Clipped to imageEnd: with imageEnd 10000, a 4096-byte buffer at 8192 writes 1808 bytes; a
    // buffer wholly past it writes nothing and succeeds.
    const std::int64_t length = std::min<std::int64_t>(buffer.length, target.imageEnd - offset);
    if (length <= 0) {
        return true;  // past the end of the image the target takes
    }
    const std::uint8_t* bytes = buffer.bytes.Data();
    // Patches go on a private copy because the shared buffer still goes unchanged to the other
    // targets.
    if (TouchesPatch(target.patches, offset, length)) {
        if (writer.patched.Size() < static_cast<std::size_t>(length)) {
            writer.patched = AlignedBuffer(static_cast<std::size_t>(length), kAlignment);
        }
        std::memcpy(writer.patched.Data(), bytes, static_cast<std::size_t>(length));
        ApplyPatches(target.patches, offset, writer.patched.Data(), length);
        bytes = writer.patched.Data();
    }
    // The recorder gets only whole sectors: of 1808 bytes it is told 3 sectors, and the last 272
    // bytes are left out.
    if (target.recorder && length >= kImageSector) {
        target.recorder(offset / kImageSector, bytes, length / kImageSector);
    }
    // After a failed write cursor is -1, so the next write always positions the stream.
    if (offset != writer.cursor) {
        target.stream->SetPosition(offset);
    }
    if (target.stream->Write(bytes, static_cast<std::int32_t>(length)) != length) {
        writer.cursor = -1;
        writer.failure = WriteErrorText(*target.stream, offset);
        return false;
    }
    writer.cursor = offset + length;
    writer.written += length;
    return true;
}

bool FanOutStream::EndTarget(Writer& writer, Task::Kind kind) {
    ImageStream& target = *writer.target.stream;
    if (kind == Task::Kind::Finish) {
        if (!target.Finish()) {
            // Finish has no buffer offset, so its failure names the count of bytes written so far.
            writer.failure = WriteErrorText(target, writer.written);
            return false;
        }
        return true;
    }
    if (!target.Flush()) {
        writer.failure = FlushErrorText(target);
        return false;
    }
    return true;
}

win::DWORD FanOutStream::LastError() const {
    return win::ERROR_WRITE_FAULT;
}

std::string FanOutStream::LastErrorText() const {
    return "Every target failed.";
}

const std::string& FanOutStream::FileName() const {
    // Needs at least one target.
    return writers_.front()->target.stream->FileName();
}

std::string FanOutStream::FailureOf(std::size_t index) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return writers_[index]->failed ? writers_[index]->failure : "";
}

std::int64_t FanOutStream::BytesWritten(std::size_t index) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return writers_[index]->written;
}

}  // namespace varnel
