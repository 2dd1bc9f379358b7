// Big-endian fields of SCSI command blocks and answers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace varnel {

// The `width` bytes at `bytes` as one big-endian number (width at most 8).
inline std::uint64_t LoadBigEndian(const std::uint8_t* bytes, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

// Stores the low `width` bytes of `value` at `bytes`, most significant first.
inline void StoreBigEndian(std::uint8_t* bytes, std::size_t width, std::uint64_t value) {
    for (std::size_t i = width; i-- > 0;) {
        bytes[i] = static_cast<std::uint8_t>(value);
        value >>= 8;
    }
}

}  // namespace varnel
