// CRC-16/T10-DIF, the guard of a T10 protection tuple: polynomial 8BB7h, initial value 0, no
// reflection, no final XOR. The CRC of the nine bytes "123456789" is D0DBh.
#pragma once

#include <cstdint>
#include <span>

namespace varnel {

// The CRC of `bytes`, going on from the CRC `crc` of the bytes before them: the CRC of a
// whole is the CRC of its second part with the CRC of its first as `crc`.
std::uint16_t CrcT10Dif(std::span<const std::uint8_t> bytes, std::uint16_t crc = 0);

// The two ways of computing it, which CrcT10Dif chooses between once: a table-driven one for
// every processor, and one on the carry-less multiply of x86 processors that have it.
std::uint16_t CrcT10DifTable(std::span<const std::uint8_t> bytes, std::uint16_t crc);
// Null where the processor or the build has no carry-less multiply.
using CrcT10DifFunction = std::uint16_t (*)(std::span<const std::uint8_t>, std::uint16_t);
CrcT10DifFunction CrcT10DifCarryless();

}  // namespace varnel
