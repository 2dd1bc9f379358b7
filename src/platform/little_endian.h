// Numbers in the byte layouts of the system's structures (DISK_GEOMETRY_EX,
// VOLUME_DISK_EXTENTS, ...): little-endian, at any address of a byte buffer.
#pragma once

#include <cstddef>
#include <type_traits>

namespace win {

// The number of type T at byte `offset` of `buffer`.
template <typename T>
T GetLittleEndian(const void* buffer, std::size_t offset = 0) {
    const auto* bytes = static_cast<const unsigned char*>(buffer) + offset;
    std::make_unsigned_t<T> bits = 0;
    for (std::size_t i = sizeof(T); i-- > 0;) {
        bits = static_cast<std::make_unsigned_t<T>>((bits << 8) | bytes[i]);
    }
    return static_cast<T>(bits);
}

// Puts `value` at byte `offset` of `buffer`.
template <typename T>
void PutLittleEndian(void* buffer, std::size_t offset, T value) {
    auto* bytes = static_cast<unsigned char*>(buffer) + offset;
    const auto bits = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
    }
}

}  // namespace win
