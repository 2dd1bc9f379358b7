// A zero-filled byte buffer whose start is aligned, as unbuffered device reads need it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

class AlignedBuffer {
  public:
    // `size` bytes starting at a multiple of `alignment` (a power of two).
    AlignedBuffer(std::size_t size, std::size_t alignment)
        : size_(size), bytes_(Allocate(size, alignment), Free{alignment}) {}

    std::uint8_t* Data() { return bytes_.get(); }
    const std::uint8_t* Data() const { return bytes_.get(); }
    std::size_t Size() const { return size_; }

  private:
    // Aligned operator new, which every platform's library has (aligned_alloc is not on all).
    struct Free {
        std::size_t alignment;
        void operator()(std::uint8_t* bytes) const {
            ::operator delete (bytes, std::align_val_t{alignment});
        }
    };

    static std::uint8_t* Allocate(std::size_t size, std::size_t alignment) {
        // Whole units of the alignment, so that unbuffered transfers may use the last one.
        const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
        auto* bytes =
            static_cast<std::uint8_t*>(::operator new (rounded, std::align_val_t{alignment}));
        std::memset(bytes, 0, rounded);
        return bytes;
    }

    std::size_t size_;
    std::unique_ptr<std::uint8_t, Free> bytes_;
};
