// Windows backend: DeviceIoControl. The system's devices answer for themselves; a disk or
// volume that the device map points at a file is answered from the file, in the layouts the
// system uses.
#include <cstring>
#include <type_traits>

#include "platform/device_claim.h"
#include "platform/disk_geometry.h"
#include "platform/hook_point.h"
#include "platform/little_endian.h"
#include "platform/winapi.h"
#include "platform/windows/handle_table.h"

// The system's API, last (see native.h).
#include "platform/windows/native.h"

namespace win {
namespace {

using windows_backend::HandleInfo;

// The sector size of a file standing in for a disk that keeps no sector rule.
constexpr std::uint32_t kSectorBytes = 512;

BOOL Fail(DWORD error) {
    ::SetLastError(error);
    return FALSE;
}

// Checks the output buffer for an answer of `size` bytes and zeroes it.
bool Prepare(void* out, DWORD outSize, DWORD size, DWORD* returned) {
    if (out == nullptr || outSize < size) {
        ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    std::memset(out, 0, size);
    if (returned != nullptr) {
        *returned = size;
    }
    return true;
}

BOOL AnswerFromFile(const HandleInfo& info, HANDLE device, DWORD code, void* out, DWORD outSize,
                    DWORD* returned) {
    LARGE_INTEGER length{};
    switch (code) {
        case IOCTL_DISK_GET_DRIVE_GEOMETRY_EX: {
            if (!Prepare(out, outSize, DISK_GEOMETRY_EX_SIZE, returned) ||
                !::GetFileSizeEx(reinterpret_cast<::HANDLE>(device), &length)) {
                return FALSE;
            }
            backend::PutDiskGeometryEx(out, length.QuadPart,
                                       info.strictSectors ? info.sectorBytes : kSectorBytes,
                                       info.kind == HandleInfo::Kind::Disk && info.disk.removable);
            break;
        }
        case IOCTL_DISK_GET_LENGTH_INFO:
            if (!Prepare(out, outSize, GET_LENGTH_INFORMATION_SIZE, returned) ||
                !::GetFileSizeEx(reinterpret_cast<::HANDLE>(device), &length)) {
                return FALSE;
            }
            PutLittleEndian<std::int64_t>(out, 0, length.QuadPart);
            break;
        case IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS:
            // A volume lies in one piece on one disk here: the answer is one extent.
            if (info.kind != HandleInfo::Kind::Volume || info.volume.diskNumber < 0) {
                return Fail(ERROR_INVALID_FUNCTION);
            }
            if (!Prepare(out, outSize, VOLUME_DISK_EXTENTS_HEADER_SIZE + DISK_EXTENT_SIZE,
                         returned)) {
                return FALSE;
            }
            PutLittleEndian<std::uint32_t>(out, 0, 1);
            PutLittleEndian<std::uint32_t>(out, 8,
                                           static_cast<std::uint32_t>(info.volume.diskNumber));
            PutLittleEndian<std::int64_t>(out, 16, info.volume.startingOffset);
            PutLittleEndian<std::int64_t>(out, 24, info.volume.extentLength);
            break;
        default:
            return Fail(ERROR_INVALID_FUNCTION);
    }
    ::SetLastError(ERROR_SUCCESS);
    return TRUE;
}

}  // namespace

BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, void* inBuffer, DWORD inBufferSize,
                     void* outBuffer, DWORD outBufferSize, DWORD* bytesReturned,
                     void* /*overlapped*/) {
    if (bytesReturned != nullptr) {
        *bytesReturned = 0;
    }
    const auto info = windows_backend::FindHandle(device);
    if (info) {
        if (const auto answer = backend::HookedDeviceControl(
                windows_backend::Hooked(*info), ioControlCode, inBuffer, inBufferSize, outBuffer,
                outBufferSize, bytesReturned)) {
            return *answer;
        }
    }
    if (info && info->kind == HandleInfo::Kind::File && !layer::NamesHostDevice(info->path)) {
        // A file opened by its own name is no disk or volume.
        return Fail(ERROR_INVALID_FUNCTION);
    }
    if (info && info->kind != HandleInfo::Kind::File && !info->systemDevice) {
        return AnswerFromFile(*info, device, ioControlCode, outBuffer, outBufferSize,
                              bytesReturned);
    }
    ::DWORD returned = 0;
    const BOOL ok = ::DeviceIoControl(reinterpret_cast<::HANDLE>(device), ioControlCode, inBuffer,
                                      inBufferSize, outBuffer, outBufferSize, &returned, nullptr);
    if (bytesReturned != nullptr) {
        *bytesReturned = returned;
    }
    return ok;
}

}  // namespace win
