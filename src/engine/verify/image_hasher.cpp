/*
 * Hashes the image on a worker thread through a fixed pool of buffers. Feed copies in-order bytes
 * into a buffer taken from free_ and queues it on full_ once it is full. Work hashes queued
 * buffers in order, outside the lock, and returns them to free_. One mutex and condition variable
 * guard both queues, closing_ and failed_. Finish queues the partial buffer and waits for every
 * buffer to come back before it completes the hash.
 */
#include "engine/verify/image_hasher.h"

#include <algorithm>
#include <cstring>

#include "engine/errors.h"

namespace varnel {
namespace {

// A few large buffers: the copy hands over whole chunks and rarely waits, and the thread
// hashes in large steps.
constexpr std::size_t kBuffers = 4;
constexpr std::size_t kBufferBytes = 4 << 20;

}  // namespace

ImageHasher::ImageHasher() : buffers_(kBuffers) {
    for (auto& buffer : buffers_) {
        buffer.reserve(kBufferBytes);
        free_.push_back(&buffer);
    }
    // If the hash could not be set up, Work skips every buffer and Finish throws.
    failed_ = !sha_.Valid();
    thread_ = std::thread([this] { Work(); });
}

ImageHasher::~ImageHasher() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        // Queued buffers are dropped, so Work finds an empty queue with closing_ set and returns
        // instead of hashing them.
        full_.clear();
    }
    changed_.notify_all();
    thread_.join();
}

void ImageHasher::Feed(std::int64_t offset, const std::uint8_t* bytes, std::size_t length) {
    if (!inOrder_ || length == 0) {
        return;
    }
    // A gap or an overlap ends the stream for good, and end_ stays at the last contiguous byte.
    if (offset != end_) {
        inOrder_ = false;
        return;
    }
    end_ += static_cast<std::int64_t>(length);
    while (length > 0) {
        if (filling_ == nullptr) {
            std::unique_lock lock(mutex_);
            // This blocks only when all four buffers are queued or being hashed.
            changed_.wait(lock, [this] { return !free_.empty(); });
            filling_ = free_.back();
            free_.pop_back();
            filling_->clear();
        }
        // For example, a 6 MiB feed into an empty buffer fills and queues one 4 MiB buffer, then
        // leaves 2 MiB in the next.
        const std::size_t part = std::min(length, kBufferBytes - filling_->size());
        filling_->insert(filling_->end(), bytes, bytes + part);
        bytes += part;
        length -= part;
        if (filling_->size() == kBufferBytes) {
            Hand(filling_);
            filling_ = nullptr;
        }
    }
}

void ImageHasher::Hand(std::vector<std::uint8_t>* buffer) {
    {
        std::lock_guard lock(mutex_);
        full_.push_back(buffer);
    }
    changed_.notify_all();
}

void ImageHasher::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return closing_ || !full_.empty(); });
        // The queue can be empty here only when closing_ is set, so anything still queued is
        // hashed first.
        if (full_.empty()) {
            return;
        }
        std::vector<std::uint8_t>* buffer = full_.front();
        full_.pop_front();
        const bool hash = !failed_;
        // The update runs unlocked, so Feed can fill other buffers meanwhile.
        lock.unlock();
        const bool ok = !hash || sha_.Update(buffer->data(), buffer->size());
        lock.lock();
        failed_ = failed_ || !ok;
        // A buffer is returned even after a failure, so Finish's wait still completes.
        free_.push_back(buffer);
        changed_.notify_all();
    }
}

std::string ImageHasher::Finish() {
    if (filling_ != nullptr) {
        Hand(filling_);
        filling_ = nullptr;
    }
    {
        std::unique_lock lock(mutex_);
        // Once every buffer is back in free_, nothing is queued and the last update has returned.
        changed_.wait(lock, [this] { return free_.size() == buffers_.size(); });
    }
    layer::Sha256::Digest digest{};
    if (failed_ || !sha_.Finish(&digest)) {
        throw EReadError("The system's SHA-256 failed; the image has no hash.");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    // Two digits per byte, high nibble first: 0x3c gives "3c".
    for (const std::uint8_t byte : digest) {
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
    return text;
}

}  // namespace varnel
