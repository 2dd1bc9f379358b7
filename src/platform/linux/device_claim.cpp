// Linux backend: claiming a block device for one handle. The kernel's exclusive open (O_EXCL
// on a block device) is refused while a file system on the device, or on any partition of a
// disk, is mounted, or while another program holds the device that way.
#include "platform/device_claim.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/linux/error_codes.h"
#include "platform/linux/handle_table.h"

namespace layer {
namespace {

using win::BOOL;
using win::DWORD;
using win::linux_backend::HandleInfo;

BOOL Fail(DWORD error) {
    win::SetLastError(error);
    return win::FALSE;
}

bool IsBlockDevice(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISBLK(st.st_mode);
}

// An exclusive descriptor of the handle's device for reading and writing, or -1 with the
// error set.
int OpenExclusive(const HandleInfo& info) {
    // An unbuffered handle stays unbuffered.
    const int direct = ::fcntl(info.fd, F_GETFL) & O_DIRECT;
    int fd;
    do {
        fd = ::open(win::linux_backend::HostPath(info).c_str(),
                    O_RDWR | O_EXCL | O_CLOEXEC | direct);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        win::SetLastError(errno == EBUSY ? win::ERROR_DEVICE_IN_USE
                                         : win::linux_backend::WindowsError(errno));
    }
    return fd;
}

}  // namespace

BOOL ClaimDevice(win::HANDLE device) {
    const auto info = win::linux_backend::FindHandle(device);
    if (!info) {
        return Fail(win::ERROR_INVALID_HANDLE);
    }
    if (!IsBlockDevice(info->fd)) {
        if (info->kind == HandleInfo::Kind::Volume && info->volume.strictSectorBytes != 0) {
            // A test's stand-in for a raw Windows volume is locked as the claim locks one there.
            HandleInfo locked = *info;
            locked.locksVolume = true;
            win::linux_backend::ReplaceHandle(device, std::move(locked));
        }
        win::SetLastError(win::ERROR_SUCCESS);
        return win::TRUE;
    }
    const int fd = OpenExclusive(*info);
    if (fd < 0) {
        return win::FALSE;
    }
    // The exclusive descriptor takes the handle's number; the handle keeps its file pointer.
    if (::dup3(fd, info->fd, O_CLOEXEC) < 0) {
        const DWORD error = win::linux_backend::WindowsError(errno);
        ::close(fd);
        return Fail(error);
    }
    ::close(fd);
    HandleInfo claimed = *info;
    claimed.writesRefused = false;
    if (!claimed.writeBehind) {
        claimed.writeBehind = std::make_shared<win::linux_backend::WriteBehind>(claimed.fd);
    }
    win::linux_backend::ReplaceHandle(device, std::move(claimed));
    win::SetLastError(win::ERROR_SUCCESS);
    return win::TRUE;
}

BOOL CheckDeviceClaim(win::HANDLE device) {
    const auto info = win::linux_backend::FindHandle(device);
    if (!info) {
        return Fail(win::ERROR_INVALID_HANDLE);
    }
    if (!IsBlockDevice(info->fd)) {
        return win::TRUE;
    }
    const int fd = OpenExclusive(*info);
    if (fd < 0) {
        return win::FALSE;
    }
    ::close(fd);
    win::SetLastError(win::ERROR_SUCCESS);
    return win::TRUE;
}

bool NamesHostDevice(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_block_file(path, error);
}

}  // namespace layer
