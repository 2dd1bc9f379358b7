// The SHA-256 of an image, computed on a thread of its own from the bytes the copy hands it,
// so that hashing does not slow the copy down.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/image_hash.h"

namespace varnel {

class ImageHasher {
  public:
    ImageHasher();
    // Stops the thread; a hash not finished is dropped.
    ~ImageHasher();
    ImageHasher(const ImageHasher&) = delete;
    ImageHasher& operator=(const ImageHasher&) = delete;

    // Hands over the image's bytes from `offset`. The bytes are copied into one of a few
    // buffers, waiting only when the thread is that far behind. Bytes that are not the next
    // ones of the image (a copy that writes out of order) break the stream: InOrder() is false
    // from then on and nothing more is taken.
    void Feed(std::int64_t offset, const std::uint8_t* bytes, std::size_t length);

    bool InOrder() const { return inOrder_; }
    // The end of the bytes taken so far.
    std::int64_t End() const { return end_; }

    // Waits until every byte taken is hashed; the hash as 64 lowercase hexadecimal digits.
    // Raises EReadError when the system's hash failed.
    std::string Finish();

  private:
    void Hand(std::vector<std::uint8_t>* buffer);
    void Work();

    layer::Sha256 sha_;
    std::vector<std::vector<std::uint8_t>> buffers_;
    std::vector<std::uint8_t>* filling_ = nullptr;  // taking bytes on the copy's side
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<std::uint8_t>*> full_;  // waiting for the thread, in order
    std::vector<std::vector<std::uint8_t>*> free_;
    bool closing_ = false;
    bool failed_ = false;
    bool inOrder_ = true;
    std::int64_t end_ = 0;
    std::thread thread_;
};

}  // namespace varnel
