// Fixed-width integers in the byte orders of the file formats.
#pragma once

#include <cstdint>

namespace varnel {

// Builds a T from sizeof(T) bytes, the lowest first: bytes 01 02 read as std::uint16_t give
// 0x0201.
template <typename T>
T LoadLittle(const std::uint8_t* bytes) {
    T value = 0;
    for (unsigned i = 0; i < sizeof(T); ++i) {
        value |= static_cast<T>(bytes[i]) << (8 * i);
    }
    return value;
}

// Writes the lowest byte of value first, the inverse of LoadLittle.
template <typename T>
void StoreLittle(std::uint8_t* bytes, T value) {
    for (unsigned i = 0; i < sizeof(T); ++i) {
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Highest byte first: bytes 01 02 give 0x0102.
template <typename T>
T LoadBig(const std::uint8_t* bytes) {
    T value = 0;
    for (unsigned i = 0; i < sizeof(T); ++i) {
        value = static_cast<T>(value << 8) | bytes[i];
    }
    return value;
}

// Puts the lowest byte of value last, the inverse of LoadBig.
template <typename T>
void StoreBig(std::uint8_t* bytes, T value) {
    for (unsigned i = 0; i < sizeof(T); ++i) {
        bytes[sizeof(T) - 1 - i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace varnel
