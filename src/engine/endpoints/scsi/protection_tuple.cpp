/*
 * Reads the eight-byte protection tuple at the end of a 520-byte sector, and checks its guard
 * against the CRC of the 512 data bytes before it.
 */
#include "engine/endpoints/scsi/protection_tuple.h"

#include "engine/endpoints/scsi/big_endian.h"
#include "engine/endpoints/scsi/crc_t10dif.h"

namespace varnel {

ProtectionTuple ReadProtectionTuple(ProtectedSector sector) {
    const std::uint8_t* tuple = sector.data() + kProtectedDataBytes;
    ProtectionTuple fields;
    fields.guard = static_cast<std::uint16_t>(LoadBigEndian(tuple, 2));
    fields.applicationTag = static_cast<std::uint16_t>(LoadBigEndian(tuple + 2, 2));
    fields.referenceTag = static_cast<std::uint32_t>(LoadBigEndian(tuple + 4, 4));
    return fields;
}

GuardCheck CheckGuard(ProtectedSector sector) {
    const ProtectionTuple tuple = ReadProtectionTuple(sector);
    // An application tag of FFFFh skips the CRC entirely, so a sector with a wrong guard still
    // comes back as unchecked rather than as a mismatch.
    if (tuple.applicationTag == kUncheckedApplicationTag) {
        return GuardCheck::kUnchecked;
    }
    return CrcT10Dif(sector.first<kProtectedDataBytes>()) == tuple.guard ? GuardCheck::kMatch
                                                                         : GuardCheck::kMismatch;
}

}  // namespace varnel
