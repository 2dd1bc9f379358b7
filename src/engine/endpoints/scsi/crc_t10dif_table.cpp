// Table-driven, sixteen bytes a step: table k holds the CRC contribution of a byte followed by
// k bytes, so the sixteen lookups of a step are independent of each other.
#include <array>

#include "engine/endpoints/scsi/crc_t10dif.h"

namespace varnel {

namespace {

constexpr std::uint16_t kPolynomial = 0x8BB7;
constexpr std::size_t kSlices = 16;

using Tables = std::array<std::array<std::uint16_t, 256>, kSlices>;

constexpr std::uint16_t ShiftByte(std::uint16_t crc) {
    for (int bit = 0; bit < 8; ++bit) {
        crc = static_cast<std::uint16_t>(crc & 0x8000 ? crc << 1 ^ kPolynomial : crc << 1);
    }
    return crc;
}

constexpr Tables MakeTables() {
    Tables tables{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        tables[0][byte] = ShiftByte(static_cast<std::uint16_t>(byte << 8));
    }
    for (std::size_t k = 1; k < kSlices; ++k) {
        for (unsigned byte = 0; byte < 256; ++byte) {
            const std::uint16_t before = tables[k - 1][byte];
            tables[k][byte] = static_cast<std::uint16_t>(before << 8 ^ tables[0][before >> 8]);
        }
    }
    return tables;
}

constexpr Tables kTables = MakeTables();

}  // namespace

std::uint16_t CrcT10DifTable(std::span<const std::uint8_t> bytes, std::uint16_t crc) {
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    for (; left >= kSlices; left -= kSlices, p += kSlices) {
        std::uint16_t next =
            kTables[kSlices - 1][p[0] ^ crc >> 8] ^ kTables[kSlices - 2][p[1] ^ (crc & 0xFF)];
        for (std::size_t i = 2; i < kSlices; ++i) {
            next ^= kTables[kSlices - 1 - i][p[i]];
        }
        crc = next;
    }
    for (; left > 0; --left, ++p) {
        crc = static_cast<std::uint16_t>(crc << 8 ^ kTables[0][*p ^ crc >> 8]);
    }
    return crc;
}

}  // namespace varnel
