// CRC-16/T10-DIF one bit at a time, straight from its definition, to check the fast ones by.
#pragma once

#include <cstdint>
#include <span>

namespace varnel {

inline std::uint16_t ReferenceCrcT10Dif(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = 0;
    for (const std::uint8_t byte : bytes) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool top = ((crc >> 15) ^ (byte >> bit)) & 1;
            crc = static_cast<std::uint16_t>(crc << 1);
            if (top) {
                crc ^= 0x8BB7;
            }
        }
    }
    return crc;
}

}  // namespace varnel
