// Linux backend: IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS on a volume handle.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/linux/handle_table.h"
#include "platform/little_endian.h"

namespace win::linux_backend {
namespace {}  // namespace

// A volume lies in one piece on one disk here: the answer is always one extent.
BOOL QueryVolumeDiskExtents(const HandleInfo& info, void* outBuffer, DWORD outBufferSize,
                            DWORD* bytesReturned) {
    // Cleared first, so every failure reports 0 bytes.
    if (bytesReturned != nullptr) {
        *bytesReturned = 0;
    }
    // Only volume handles qualify, and a negative disk number is refused like any other handle.
    if (info.kind != HandleInfo::Kind::Volume || info.volume.diskNumber < 0) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    // The header followed by exactly one extent.
    constexpr DWORD size = VOLUME_DISK_EXTENTS_HEADER_SIZE + DISK_EXTENT_SIZE;
    // There is no partial answer: a buffer too small for the whole result gets nothing.
    if (outBuffer == nullptr || outBufferSize < size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    auto* out = static_cast<unsigned char*>(outBuffer);
    // Zeroing first leaves every byte the code does not set, such as bytes 4–7 of the extent, at
    // zero.
    std::memset(out, 0, size);
    // The extent count, 1, at the start of the header.
    PutLittleEndian<std::uint32_t>(out, 0, 1);
    unsigned char* extent = out + VOLUME_DISK_EXTENTS_HEADER_SIZE;
    // Within the extent: the disk number at 0, the starting offset at 8, the length at 16.
    PutLittleEndian(extent, 0, static_cast<std::uint32_t>(info.volume.diskNumber));
    PutLittleEndian(extent, 8, info.volume.startingOffset);
    PutLittleEndian(extent, 16, info.volume.extentLength);
    if (bytesReturned != nullptr) {
        *bytesReturned = size;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

}  // namespace win::linux_backend
