/*
 * Converts between the value structs and the Windows byte layouts, field by field at fixed
 * offsets. Multibyte numbers go through the little-endian helpers, and the data pointer is copied
 * as raw bytes at an offset that depends on the build's pointer size. The Put functions zero the
 * whole layout first, so filler bytes and fields the structs do not hold read as zero.
 * GetScsiPassThroughDirect reads back each field that PutScsiPassThroughDirect writes.
 */
#include "platform/scsi_pass_through.h"

#include <cstring>

#include "platform/little_endian.h"

namespace layer {
using win::GetLittleEndian;
using win::PutLittleEndian;

// Checks that the 16 CDB bytes end inside the structure for the build's pointer size.
static_assert(kSptdCdbOffset + 16 <= win::SCSI_PASS_THROUGH_DIRECT_SIZE);

void PutScsiPassThroughDirect(void* buffer, const ScsiPassThroughDirect& fields) {
    auto* bytes = static_cast<win::BYTE*>(buffer);
    std::memset(bytes, 0, win::SCSI_PASS_THROUGH_DIRECT_SIZE);
    PutLittleEndian<win::WORD>(bytes, 0, fields.length);
    bytes[2] = fields.scsiStatus;
    bytes[3] = fields.pathId;
    bytes[4] = fields.targetId;
    bytes[5] = fields.lun;
    bytes[6] = fields.cdbLength;
    bytes[7] = fields.senseInfoLength;
    bytes[8] = fields.dataIn;
    // Bytes 9–11 stay zero as filler before the transfer length.
    PutLittleEndian<win::DWORD>(bytes, 12, fields.dataTransferLength);
    PutLittleEndian<win::DWORD>(bytes, 16, fields.timeOutValue);
    // The pointer is copied in the host's own byte order, so it only means something inside this
    // process.
    std::memcpy(bytes + kSptdDataBufferOffset, &fields.dataBuffer, sizeof(void*));
    PutLittleEndian<win::DWORD>(bytes, kSptdSenseInfoOffsetOffset, fields.senseInfoOffset);
    // All 16 CDB bytes are copied, whatever cdbLength says.
    std::memcpy(bytes + kSptdCdbOffset, fields.cdb.data(), fields.cdb.size());
}

ScsiPassThroughDirect GetScsiPassThroughDirect(const void* buffer) {
    const auto* bytes = static_cast<const win::BYTE*>(buffer);
    ScsiPassThroughDirect fields;
    fields.length = GetLittleEndian<win::WORD>(bytes, 0);
    fields.scsiStatus = bytes[2];
    fields.pathId = bytes[3];
    fields.targetId = bytes[4];
    fields.lun = bytes[5];
    fields.cdbLength = bytes[6];
    fields.senseInfoLength = bytes[7];
    fields.dataIn = bytes[8];
    fields.dataTransferLength = GetLittleEndian<win::DWORD>(bytes, 12);
    fields.timeOutValue = GetLittleEndian<win::DWORD>(bytes, 16);
    std::memcpy(&fields.dataBuffer, bytes + kSptdDataBufferOffset, sizeof(void*));
    fields.senseInfoOffset = GetLittleEndian<win::DWORD>(bytes, kSptdSenseInfoOffsetOffset);
    std::memcpy(fields.cdb.data(), bytes + kSptdCdbOffset, fields.cdb.size());
    return fields;
}

void PutStorageAdapterDescriptor(void* buffer, const StorageAdapterLimits& limits) {
    std::memset(buffer, 0, win::STORAGE_ADAPTER_DESCRIPTOR_SIZE);
    // The first two DWORDs both hold the descriptor's size.
    PutLittleEndian<win::DWORD>(buffer, 0, win::STORAGE_ADAPTER_DESCRIPTOR_SIZE);
    PutLittleEndian<win::DWORD>(buffer, 4, win::STORAGE_ADAPTER_DESCRIPTOR_SIZE);
    PutLittleEndian<win::DWORD>(buffer, 8, limits.maximumTransferLength);
    PutLittleEndian<win::DWORD>(buffer, 12, limits.maximumPhysicalPages);
    PutLittleEndian<win::DWORD>(buffer, 16, limits.alignmentMask);
}

// Reads only bytes 8–19, which is why a 20-byte descriptor is enough.
StorageAdapterLimits GetStorageAdapterLimits(const void* buffer) {
    return {GetLittleEndian<win::DWORD>(buffer, 8), GetLittleEndian<win::DWORD>(buffer, 12),
            GetLittleEndian<win::DWORD>(buffer, 16)};
}

// Asks for the standard answer about the property; the other bytes of the query stay zero.
void PutStoragePropertyQuery(void* buffer, std::int32_t propertyId) {
    std::memset(buffer, 0, win::STORAGE_PROPERTY_QUERY_SIZE);
    PutLittleEndian<std::int32_t>(buffer, 0, propertyId);
    PutLittleEndian<std::int32_t>(buffer, 4, win::PropertyStandardQuery);
}

}  // namespace layer
