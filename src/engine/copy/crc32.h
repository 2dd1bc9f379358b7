// CRC-32 as zip, PNG and the GUID partition table have it: polynomial 04C11DB7h reflected,
// initial value and final XOR FFFFFFFFh. The CRC of the nine bytes "123456789" is CBF43926h.
#pragma once

#include <cstdint>
#include <span>

namespace varnel {

std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

}  // namespace varnel
