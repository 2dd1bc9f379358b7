/*
 * Computes CRC-16/T10-DIF through a routine picked once on the first call: the carry-less one
 * where the processor has it, otherwise the table one.
 */
#include "engine/endpoints/scsi/crc_t10dif.h"

namespace varnel {

std::uint16_t CrcT10Dif(std::span<const std::uint8_t> bytes, std::uint16_t crc) {
    static const CrcT10DifFunction chosen = [] {
        const CrcT10DifFunction carryless = CrcT10DifCarryless();
        return carryless ? carryless : CrcT10DifTable;
    }();
    return chosen(bytes, crc);
}

}  // namespace varnel
