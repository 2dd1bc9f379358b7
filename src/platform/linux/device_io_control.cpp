// Linux backend: DeviceIoControl for the disk and volume queries the program makes.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/disk_geometry.h"
#include "platform/hook_point.h"
#include "platform/linux/disk_attributes.h"
#include "platform/linux/error_codes.h"
#include "platform/linux/handle_table.h"
#include "platform/linux/scsi_generic.h"
#include "platform/little_endian.h"
#include "platform/winapi.h"

namespace win {
namespace {

using linux_backend::HandleInfo;

// Sector size given to a disk or volume backed by a plain file, and the default in Medium, unless
// the handle carries strict sectors of its own.
constexpr std::uint32_t kFileSectorBytes = 512;

// Sets the thread's last error and returns FALSE, so each refusal below is a single return.
BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// What a disk or volume query needs to know of the device behind a handle.
struct Medium {
    std::int64_t size = 0;
    std::uint32_t sectorBytes = kFileSectorBytes;
    bool removable = false;
};

// Disks and volumes are measured from the block device; where the map points one at a plain
// file, from the file. A file opened by its own path is no disk: the query is refused.
bool Measure(const HandleInfo& info, Medium& medium) {
    struct stat st {};
    if (::fstat(info.fd, &st) != 0) {
        SetLastError(linux_backend::WindowsError(errno));
        return false;
    }
    // A block device is asked directly: BLKGETSIZE64 gives the size in bytes and BLKSSZGET the
    // logical sector size. If either call fails, the mapped errno becomes the last error.
    if (S_ISBLK(st.st_mode)) {
        std::uint64_t bytes = 0;
        int sectorBytes = 0;
        if (::ioctl(info.fd, BLKGETSIZE64, &bytes) != 0 ||
            ::ioctl(info.fd, BLKSSZGET, &sectorBytes) != 0) {
            SetLastError(linux_backend::WindowsError(errno));
            return false;
        }
        medium.size = static_cast<std::int64_t>(bytes);
        medium.sectorBytes = static_cast<std::uint32_t>(sectorBytes);
        // A disk handle uses the removable flag recorded when it was opened. Any other handle
        // reads the attribute by device number, and a missing attribute counts as fixed.
        medium.removable =
            info.kind == HandleInfo::Kind::Disk
                ? info.disk.removable
                : linux_backend::DiskAttribute(st.st_rdev, "removable").value_or(0) != 0;
        return true;
    }
    // A regular file answers only when the handle was opened as a disk or volume. Its size is the
    // file's length, and the sector size stays 512 unless strictSectors supplies the handle's own.
    if (S_ISREG(st.st_mode) && info.kind != HandleInfo::Kind::File) {
        medium.size = st.st_size;
        if (info.strictSectors) {
            medium.sectorBytes = info.sectorBytes;
        }
        return true;
    }
    // A character device, a pipe, or a file opened by its own path has no medium to describe.
    SetLastError(ERROR_INVALID_FUNCTION);
    return false;
}

// Answers a query about the medium behind the handle: `fill` writes the `size` bytes of the
// answer, zeroed first, from what was measured.
template <typename Fill>
BOOL Answer(const HandleInfo& info, void* out, DWORD outSize, DWORD* returned, DWORD size,
            Fill fill) {
    // The buffer is checked before measuring, so a short buffer fails with
    // ERROR_INSUFFICIENT_BUFFER even for a handle that could not be measured.
    if (out == nullptr || outSize < size) {
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    Medium medium;
    if (!Measure(info, medium)) {
        return FALSE;
    }
    // Only `size` bytes are zeroed and reported, even when outSize is larger. Fields that `fill`
    // does not write, such as reserved ones, stay 0.
    std::memset(out, 0, size);
    fill(out, medium);
    if (returned != nullptr) {
        *returned = size;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

void PutGeometryEx(void* out, const Medium& medium) {
    backend::PutDiskGeometryEx(out, medium.size, medium.sectorBytes, medium.removable);
}

void PutLengthInfo(void* out, const Medium& medium) {
    // The length answer is one little-endian 64-bit byte count at offset 0: a 1 GiB device writes
    // 1073741824.
    PutLittleEndian<std::int64_t>(out, 0, medium.size);
}

}  // namespace

BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, void* inBuffer, DWORD inBufferSize,
                     void* outBuffer, DWORD outBufferSize, DWORD* bytesReturned,
                     void* /*overlapped*/) {
    // Cleared first, so every failing path below reports zero bytes.
    if (bytesReturned != nullptr) {
        *bytesReturned = 0;
    }
    const auto info = linux_backend::FindHandle(device);
    if (!info) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    // A hook that returns a value answers the call outright. Only when it declines does the switch
    // run.
    if (const auto answer =
            backend::HookedDeviceControl(linux_backend::Hooked(*info), ioControlCode, inBuffer,
                                         inBufferSize, outBuffer, outBufferSize, bytesReturned)) {
        return *answer;
    }
    switch (ioControlCode) {
        case IOCTL_DISK_GET_DRIVE_GEOMETRY_EX:
            return Answer(*info, outBuffer, outBufferSize, bytesReturned, DISK_GEOMETRY_EX_SIZE,
                          PutGeometryEx);
        case IOCTL_DISK_GET_LENGTH_INFO:
            return Answer(*info, outBuffer, outBufferSize, bytesReturned,
                          GET_LENGTH_INFORMATION_SIZE, PutLengthInfo);
        case IOCTL_SCSI_PASS_THROUGH_DIRECT:
            return linux_backend::ScsiPassThroughDirect(*info, inBuffer, inBufferSize, outBuffer,
                                                        outBufferSize, bytesReturned);
        case IOCTL_STORAGE_QUERY_PROPERTY:
            return linux_backend::QueryStorageProperty(*info, inBuffer, inBufferSize, outBuffer,
                                                       outBufferSize, bytesReturned);
        case IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS:
            // Disk extents are answered only for a volume handle. A disk or file handle is refused
            // before the helper runs.
            if (info->kind != HandleInfo::Kind::Volume) {
                return Fail(ERROR_INVALID_FUNCTION);
            }
            return linux_backend::QueryVolumeDiskExtents(*info, outBuffer, outBufferSize,
                                                         bytesReturned);
        default:
            return Fail(ERROR_INVALID_FUNCTION);
    }
}

}  // namespace win
