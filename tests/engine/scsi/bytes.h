// Byte buffers written out in tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace varnel {

using Bytes = std::vector<std::uint8_t>;

// `bytes` followed by zeros up to `size` bytes.
inline Bytes Padded(std::initializer_list<std::uint8_t> bytes, std::size_t size) {
    Bytes padded(bytes);
    padded.resize(std::max(size, padded.size()));
    return padded;
}

}  // namespace varnel
