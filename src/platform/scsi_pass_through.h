// The buffers of SCSI pass-through (DeviceIoControl with IOCTL_SCSI_PASS_THROUGH_DIRECT) and of
// the adapter's limits (IOCTL_STORAGE_QUERY_PROPERTY with StorageAdapterProperty) as values,
// read from and written to the Windows layouts that winapi.h describes.
//
// A pass-through call sends one SCSI command to a disk and moves its data straight to or from
// the caller's buffer. The call succeeds once the device has answered, whatever the command's
// SCSI status; sense data comes back in the same buffer as the structure. The call fails (FALSE)
// only when the command never reached the device or never came back: ERROR_ACCESS_DENIED for a
// handle not opened for reading and writing; ERROR_INSUFFICIENT_BUFFER for a structure of the
// wrong Length or a buffer too small for it; ERROR_INVALID_PARAMETER for a CDB longer than 16
// bytes, sense bytes outside the output buffer, a data buffer whose address does not keep the
// adapter's AlignmentMask, or more bytes than its MaximumTransferLength (the caller splits
// longer transfers); ERROR_INVALID_FUNCTION for a device that takes no SCSI commands; and the
// transport's failure (ERROR_SEM_TIMEOUT for a timeout, ERROR_DEVICE_NOT_CONNECTED for a device
// that went away, ERROR_IO_DEVICE otherwise).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/winapi.h"

namespace layer {

// Where the fields from DataBuffer on lie in SCSI_PASS_THROUGH_DIRECT: they move with the size
// of a pointer.
constexpr std::size_t kSptdDataBufferOffset = sizeof(void*) == 8 ? 24 : 20;
constexpr std::size_t kSptdSenseInfoOffsetOffset = kSptdDataBufferOffset + sizeof(void*);
constexpr std::size_t kSptdCdbOffset = kSptdSenseInfoOffsetOffset + 4;

// The usual buffer of a pass-through call (SCSI_PASS_THROUGH_DIRECT_WITH_BUFFER): the
// structure, 4 bytes of filler, then the sense bytes.
constexpr win::DWORD kPassThroughSenseOffset = win::SCSI_PASS_THROUGH_DIRECT_SIZE + 4;
constexpr win::DWORD kPassThroughSenseBytes = 32;
constexpr win::DWORD kPassThroughBufferSize = kPassThroughSenseOffset + kPassThroughSenseBytes;

// SCSI_PASS_THROUGH_DIRECT's fields.
struct ScsiPassThroughDirect {
    win::WORD length = win::SCSI_PASS_THROUGH_DIRECT_SIZE;
    win::BYTE scsiStatus = 0;
    win::BYTE pathId = 0;
    win::BYTE targetId = 0;
    win::BYTE lun = 0;
    win::BYTE cdbLength = 0;
    win::BYTE senseInfoLength = 0;
    win::BYTE dataIn = win::SCSI_IOCTL_DATA_UNSPECIFIED;
    win::DWORD dataTransferLength = 0;
    win::DWORD timeOutValue = 0;
    void* dataBuffer = nullptr;
    win::DWORD senseInfoOffset = 0;
    std::array<win::BYTE, 16> cdb{};

    bool operator==(const ScsiPassThroughDirect&) const = default;
};

// Writes the structure into the first SCSI_PASS_THROUGH_DIRECT_SIZE bytes of `buffer`.
void PutScsiPassThroughDirect(void* buffer, const ScsiPassThroughDirect& fields);
// Reads it from the first SCSI_PASS_THROUGH_DIRECT_SIZE bytes of `buffer`.
ScsiPassThroughDirect GetScsiPassThroughDirect(const void* buffer);

// What STORAGE_ADAPTER_DESCRIPTOR says of the transfers a disk's adapter takes.
struct StorageAdapterLimits {
    win::DWORD maximumTransferLength = 0;
    win::DWORD maximumPhysicalPages = 0;
    win::DWORD alignmentMask = 0;

    bool operator==(const StorageAdapterLimits&) const = default;
};

// Writes the whole descriptor (STORAGE_ADAPTER_DESCRIPTOR_SIZE bytes, the fields it does not
// hold zero) into `buffer`.
void PutStorageAdapterDescriptor(void* buffer, const StorageAdapterLimits& limits);
// Reads the limits from a descriptor of at least 20 bytes.
StorageAdapterLimits GetStorageAdapterLimits(const void* buffer);

// Writes a STORAGE_PROPERTY_QUERY for the standard answer about `propertyId`.
void PutStoragePropertyQuery(void* buffer, std::int32_t propertyId);

}  // namespace layer
