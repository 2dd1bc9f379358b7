// Linux backend: opening, reading, writing, positioning, flushing and closing files and
// block devices with the results of the Windows file API.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <type_traits>

#include "platform/device_names.h"
#include "platform/hook_point.h"
#include "platform/linux/error_codes.h"
#include "platform/linux/file_size_limit.h"
#include "platform/linux/handle_table.h"
#include "platform/linux/share_lock.h"
#include "platform/sector_io.h"
#include "platform/winapi.h"

namespace win {
namespace {

using linux_backend::HandleInfo;

// The most one read() or write() moves on Linux.
constexpr std::size_t kMaxTransfer = 0x7ffff000;

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

int OpenFlags(DWORD access, DWORD disposition, bool& valid) {
    valid = true;
    int flags = O_CLOEXEC;
    const bool read = (access & GENERIC_READ) != 0;
    const bool write = (access & GENERIC_WRITE) != 0;
    flags |= read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    switch (disposition) {
        case OPEN_EXISTING:
            break;
        case CREATE_ALWAYS:
            flags |= O_CREAT | O_TRUNC;
            break;
        case CREATE_NEW:
            flags |= O_CREAT | O_EXCL;
            break;
        default:
            valid = false;
    }
    return flags;
}

// The host path a CreateFileA path opens, and what the handle will know of it.
bool ResolveOpenPath(const char* fileName, HandleInfo& info) {
    info.path = fileName;
    if (!backend::IsDeviceNamespacePath(info.path)) {
        return true;
    }
    const auto target = backend::ResolveDevicePath(info.path, CurrentDeviceMap());
    if (!target) {
        return false;
    }
    if (target->kind == backend::DeviceTarget::Kind::Disk) {
        info.kind = HandleInfo::Kind::Disk;
        info.disk = target->disk;
    } else {
        info.kind = HandleInfo::Kind::Volume;
        info.volume = target->volume;
    }
    return true;
}

}  // namespace

const std::string& linux_backend::HostPath(const HandleInfo& info) {
    switch (info.kind) {
        case HandleInfo::Kind::Disk:
            return info.disk.node;
        case HandleInfo::Kind::Volume:
            return info.volume.node;
        default:
            return info.path;
    }
}

layer::HookedHandle linux_backend::Hooked(const HandleInfo& info) {
    return {info.path, HostPath(info), info.access};
}

namespace {

// Opens the host path; a descriptor, or -1 with the layer's error code in `error`. `flags`
// comes back as the descriptor was opened.
//
// A block device is only ever written through a handle that claims it (layer::ClaimDevice):
// until then a handle that asks for write access gets a read-only descriptor and every write
// through it is refused, so nothing can ever write under a mounted file system. The volume
// queries open mounted volumes that way, only to ask about them.
int OpenHost(const std::string& path, int& flags, bool unbuffered, bool& writesRefused,
             DWORD& error) {
    writesRefused = false;
    struct stat st {};
    const bool blockDevice = ::stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
    if (unbuffered && blockDevice) {
        flags |= O_DIRECT;
    }
    if ((flags & O_ACCMODE) != O_RDONLY) {
        if (blockDevice) {
            flags &= ~(O_CREAT | O_TRUNC);
            writesRefused = true;
            flags = (flags & ~O_ACCMODE) | O_RDONLY;
        }
    }
    // A named pipe opened for reading would wait for a writer before the caller could even ask
    // what it is: open without waiting, then make the descriptor block as usual. Opened for
    // writing it waits for a reader, until a signal breaks the wait off.
    const bool readOnly = (flags & O_ACCMODE) == O_RDONLY;
    const int fd = ::open(path.c_str(), flags | (readOnly ? O_NONBLOCK : 0), 0666);
    if (fd < 0 && errno == EINTR) {
        error = ERROR_OPERATION_ABORTED;
    } else if (fd < 0) {
        error = linux_backend::WindowsError(errno);
    } else if (readOnly) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    return fd;
}

// The device folder holds the system's device nodes only: a file that is not there is a device
// that does not exist, never a new file to create in it. File systems mounted below it for
// files of their own (/dev/shm) take new files as any folder does.
bool CreatesFileInDeviceFolder(const std::string& path, int flags) {
    if ((flags & O_CREAT) == 0) {
        return false;
    }
    std::error_code error;
    if (std::filesystem::exists(path, error)) {
        return false;
    }
    const std::string folder = std::filesystem::weakly_canonical(
                                   std::filesystem::absolute(path, error).parent_path(), error)
                                   .string();
    if (folder != "/dev" && folder.rfind("/dev/", 0) != 0) {
        return false;
    }
    struct stat devices {};
    struct stat parent {};
    return ::stat("/dev", &devices) != 0 || ::stat(folder.c_str(), &parent) != 0 ||
           parent.st_dev == devices.st_dev;
}

bool IsPipe(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
}

// The size of a regular file or a block device, the origin of FILE_END; false with errno set.
bool EndOf(int fd, std::int64_t& end) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return false;
    }
    if (S_ISBLK(st.st_mode)) {
        std::uint64_t bytes = 0;
        if (::ioctl(fd, BLKGETSIZE64, &bytes) != 0) {
            return false;
        }
        end = static_cast<std::int64_t>(bytes);
        return true;
    }
    end = st.st_size;
    return true;
}

// The file pointer of a handle: the one it keeps, or the descriptor's.
std::int64_t CurrentPosition(const HandleInfo& info) {
    return info.position ? info.position->load() : ::lseek(info.fd, 0, SEEK_CUR);
}

// Moves up to `count` bytes with as many read() or write() calls as the kernel needs,
// normally one; at `offset` with pread() or pwrite(), or at the descriptor's position when
// `offset` is negative. Stops at the end of a file or device (reading), at the first error
// (`hostError`), or where a signal broke a write to a pipe off (`cutError`). Gives the bytes
// moved.
template <typename Byte>
DWORD Move(int fd, Byte* bytes, DWORD count, std::int64_t offset, int& hostError, DWORD& cutError) {
    constexpr bool reading = !std::is_const_v<Byte>;
    DWORD moved = 0;
    while (moved < count) {
        const std::size_t chunk = std::min<std::size_t>(count - moved, kMaxTransfer);
        ssize_t n;
        if constexpr (reading) {
            n = offset < 0 ? ::read(fd, bytes + moved, chunk)
                           : ::pread(fd, bytes + moved, chunk, offset + moved);
        } else {
            n = offset < 0 ? ::write(fd, bytes + moved, chunk)
                           : ::pwrite(fd, bytes + moved, chunk, offset + moved);
        }
        if (n < 0 && errno == EINTR) {
            // A signal came while the transfer waited. A write that waits on a pipe may wait
            // for ever (its reader stopped reading): it ends, and the caller decides. Anything
            // else is taken up again.
            if (reading || !IsPipe(fd)) {
                continue;
            }
            cutError = ERROR_OPERATION_ABORTED;
            break;
        }
        if (n < 0) {
            // The handle is known, so EBADF means it was not opened for this: Windows says
            // access denied.
            hostError = errno == EBADF ? EACCES : errno;
            break;
        }
        if (n == 0) {
            // Reading: the end of the file or device. Writing: the device takes no more.
            if constexpr (!reading) {
                hostError = ENOSPC;
            }
            break;
        }
        moved += static_cast<DWORD>(n);
        if constexpr (!reading) {
            // A pipe takes a whole write unless a signal broke it off: stop there as well.
            if (static_cast<std::size_t>(n) < chunk && IsPipe(fd)) {
                cutError = ERROR_OPERATION_ABORTED;
                break;
            }
        }
    }
    return moved;
}

// The descriptor of a handle that takes whole sectors only, at positions of its own. A
// stand-in for a raw Windows device refuses what such a device refuses.
class DescriptorSectors final : public backend::SectorDevice {
  public:
    explicit DescriptorSectors(const HandleInfo& info) : info_(info) {}

    BOOL ReadAt(std::int64_t position, void* buffer, DWORD count, DWORD* done) override {
        return At(position, static_cast<char*>(buffer), count, done);
    }
    BOOL WriteAt(std::int64_t position, const void* buffer, DWORD count, DWORD* done) override {
        return At(position, static_cast<const char*>(buffer), count, done);
    }

  private:
    template <typename Byte>
    BOOL At(std::int64_t position, Byte* bytes, DWORD count, DWORD* done) {
        *done = 0;
        if (info_.strictSectors &&
            !backend::IsSectorAligned(info_.sectorBytes, position, bytes, count)) {
            return Fail(ERROR_INVALID_PARAMETER);
        }
        int hostError = 0;
        DWORD cutError = ERROR_SUCCESS;
        *done = Move(info_.fd, bytes, count, position, hostError, cutError);
        if (hostError != 0) {
            return linux_backend::FailWithHostError(hostError);
        }
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }

    const HandleInfo& info_;
};

// Where one transfer ended: the bytes it moved; the error it failed with, whatever it moved;
// the error that applies when it moved fewer bytes than asked (a hook cut it short, or a signal
// broke a write to a pipe off).
struct Moved {
    DWORD bytes = 0;
    DWORD failure = ERROR_SUCCESS;
    DWORD cut = ERROR_SUCCESS;
};

// What the test hooks let the transfer do, asked at the handle's position.
template <bool reading>
layer::TransferVerdict Admit(const HandleInfo& info, DWORD count) {
    return backend::AdmitTransfer(reading, linux_backend::Hooked(info), count,
                                  [&info] { return CurrentPosition(info); });
}

// Why a write through the handle must not go to the descriptor at all; ERROR_SUCCESS when
// it may.
DWORD WriteRefusal(const HandleInfo& info) {
    if (info.writesRefused) {
        return ERROR_ACCESS_DENIED;
    }
    if (info.writeBehind) {
        // Data already written was lost on its way to the disk: write nothing more.
        if (const int error = info.writeBehind->Error(); error != 0) {
            return linux_backend::WindowsError(error);
        }
    }
    return ERROR_SUCCESS;
}

// Any position and length at `start`, through the whole sectors of the handle.
template <typename Byte>
Moved ThroughSectors(const HandleInfo& info, std::int64_t start, Byte* bytes,
                     const layer::TransferVerdict& verdict) {
    DescriptorSectors sectors(info);
    Moved moved;
    moved.cut = verdict.error;
    BOOL ok;
    if constexpr (!std::is_const_v<Byte>) {
        ok = backend::ReadSectorRange(sectors, info.sectorBytes, start, bytes, verdict.allowed,
                                      &moved.bytes);
    } else {
        ok = backend::WriteSectorRange(sectors, info.sectorBytes, start, bytes, verdict.allowed,
                                       &moved.bytes);
    }
    if (!ok) {
        moved.failure = GetLastError();
    }
    return moved;
}

// The bytes straight to or from the descriptor at `start` (-1: where a pipe or character
// device stands). A write at a position passes over the part that the verdict loses.
template <typename Byte>
Moved Direct(const HandleInfo& info, std::int64_t start, Byte* bytes,
             const layer::TransferVerdict& verdict) {
    Moved moved;
    moved.cut = verdict.error;
    int hostError = 0;
    const auto at = [&](std::int64_t offset, Byte* from, DWORD count) {
        return Move(info.fd, from, count, start < 0 ? start : start + offset, hostError, moved.cut);
    };
    if constexpr (std::is_const_v<Byte>) {
        moved.bytes = start < 0 ? at(0, bytes, verdict.allowed)
                                : backend::WriteAroundLoss(verdict, bytes, verdict.allowed, at);
    } else {
        moved.bytes = at(0, bytes, verdict.allowed);
    }
    if (hostError != 0) {
        moved.failure = linux_backend::WindowsError(hostError);
    }
    return moved;
}

// The call's result for a transfer of `count` bytes that ended as `moved`.
BOOL Report(const Moved& moved, DWORD count, DWORD* done) {
    if (done != nullptr) {
        *done = moved.bytes;
    }
    if (moved.failure != ERROR_SUCCESS) {
        return Fail(moved.failure);
    }
    if (moved.bytes < count && moved.cut != ERROR_SUCCESS) {
        return Fail(moved.cut);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// One ReadFile (into a char buffer) or WriteFile (from a const char buffer), with the results
// Windows gives. A read that meets the end of the file or device succeeds with the bytes before
// it (0 at the end). A transfer that fails, also after some bytes, fails as a whole (FALSE and
// the error); `*done` then holds the bytes moved before the failure, which Windows leaves
// unspecified, so callers use it only to say where a write stopped. A device that takes no
// more bytes fails the write with ERROR_DISK_FULL. A handle that takes whole sectors only is
// served any position and length through its sectors (sector_io.h). A file or block device is
// read or written with one pread() or pwrite() at the position the handle keeps.
template <typename Byte>
BOOL Transfer(HANDLE file, Byte* bytes, DWORD count, DWORD* done) {
    constexpr bool reading = !std::is_const_v<Byte>;
    if (done != nullptr) {
        *done = 0;
    }
    const auto info = linux_backend::FindHandle(file);
    if (!info) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    const layer::TransferVerdict verdict = Admit<reading>(*info, count);
    if (verdict.fail) {
        return Fail(verdict.error);
    }
    if constexpr (!reading) {
        if (const DWORD refusal = WriteRefusal(*info); refusal != ERROR_SUCCESS) {
            return Fail(refusal);
        }
    }
    // Where the transfer goes: the handle's file pointer, or -1 for a pipe or character device,
    // which is read and written where it stands.
    const std::int64_t start = info->position ? info->position->load() : -1;
    const Moved moved = info->sectorBytes != 0 && start >= 0
                            ? ThroughSectors(*info, start, bytes, verdict)
                            : Direct(*info, start, bytes, verdict);
    if (start >= 0) {
        info->position->store(start + moved.bytes);
        if constexpr (!reading) {
            if (info->writeBehind && moved.bytes > 0) {
                info->writeBehind->Written(start, moved.bytes);
            }
        }
    }
    return Report(moved, count, done);
}

}  // namespace

HANDLE CreateFileA(const char* fileName, DWORD desiredAccess, DWORD shareMode,
                   void* /*securityAttributes*/, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE /*templateFile*/) {
    if (fileName == nullptr || *fileName == '\0') {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if ((desiredAccess & GENERIC_WRITE) != 0) {
        linux_backend::RefuseWritesPastTheFileSizeLimit();
    }
    bool valid = false;
    int flags = OpenFlags(desiredAccess, creationDisposition, valid);
    if (!valid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // A file is emptied only once its share mode is known to allow it (see share_lock.h).
    const bool truncate = (flags & O_TRUNC) != 0;
    flags &= ~O_TRUNC;
    HandleInfo info;
    info.access = desiredAccess;
    if (!ResolveOpenPath(fileName, info) || linux_backend::HostPath(info).empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (info.kind == HandleInfo::Kind::Volume && linux_backend::VolumeLocked(info.volume.node)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    if (info.kind == HandleInfo::Kind::File && CreatesFileInDeviceFolder(info.path, flags)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    DWORD error = ERROR_SUCCESS;
    const int fd =
        OpenHost(linux_backend::HostPath(info), flags,
                 (flagsAndAttributes & FILE_FLAG_NO_BUFFERING) != 0, info.writesRefused, error);
    if (fd < 0) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    // A folder is no file: the system this layer stands for refuses to open one.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    if (S_ISREG(st.st_mode) && (flags & O_ACCMODE) != O_RDONLY) {
        BOOL shared = linux_backend::TakeShareLock(fd, shareMode);
        if (shared && truncate && ::ftruncate(fd, 0) != 0) {
            shared = linux_backend::FailWithHostError(errno);
        }
        if (!shared) {
            const DWORD refused = GetLastError();
            ::close(fd);
            SetLastError(refused);
            return INVALID_HANDLE_VALUE;
        }
    }
    if ((flags & O_ACCMODE) != O_WRONLY) {
        // Images and disks are read front to back: let the kernel read further ahead.
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) {
        info.position = std::make_shared<std::atomic<std::int64_t>>(0);
    }
    // Written files and disks go out to the disk while the copy runs, not all in its flush.
    if ((flags & O_ACCMODE) != O_RDONLY && (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))) {
        info.writeBehind = std::make_shared<linux_backend::WriteBehind>(fd);
    }
    const std::uint32_t standIn = info.kind == HandleInfo::Kind::Disk ? info.disk.strictSectorBytes
                                  : info.kind == HandleInfo::Kind::Volume
                                      ? info.volume.strictSectorBytes
                                      : 0;
    int deviceSectorBytes = 0;
    if (standIn != 0) {
        info.sectorBytes = standIn;
        info.strictSectors = true;
    } else if ((flags & O_DIRECT) != 0 && ::ioctl(fd, BLKSSZGET, &deviceSectorBytes) == 0 &&
               deviceSectorBytes > 0) {
        // The kernel refuses unbuffered transfers that are not whole sectors.
        info.sectorBytes = static_cast<DWORD>(deviceSectorBytes);
    }
    info.fd = fd;
    SetLastError(ERROR_SUCCESS);
    const HANDLE handle = linux_backend::RegisterHandle(std::move(info));
    if (handle != INVALID_HANDLE_VALUE) {
        if (const auto opened = linux_backend::FindHandle(handle)) {
            backend::NoteOpened(linux_backend::Hooked(*opened));
        }
        SetLastError(ERROR_SUCCESS);
    }
    return handle;
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead, void*) {
    return Transfer(file, static_cast<char*>(buffer), bytesToRead, bytesRead);
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten, void*) {
    return Transfer(file, static_cast<const char*>(buffer), bytesToWrite, bytesWritten);
}

BOOL SetFilePointerEx(HANDLE file, LONGLONG distanceToMove, LONGLONG* newFilePointer,
                      DWORD moveMethod) {
    const auto info = linux_backend::FindHandle(file);
    if (!info) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    if (moveMethod != FILE_BEGIN && moveMethod != FILE_CURRENT && moveMethod != FILE_END) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    std::int64_t position = 0;
    if (info->position) {
        std::int64_t origin = 0;
        if (moveMethod == FILE_CURRENT) {
            origin = info->position->load();
        } else if (moveMethod == FILE_END && !EndOf(info->fd, origin)) {
            return linux_backend::FailWithHostError(errno);
        }
        if (__builtin_add_overflow(origin, distanceToMove, &position) || position < 0) {
            return Fail(ERROR_INVALID_PARAMETER);  // before the start, as the system says
        }
        info->position->store(position);
    } else {
        const int whence = moveMethod == FILE_BEGIN     ? SEEK_SET
                           : moveMethod == FILE_CURRENT ? SEEK_CUR
                                                        : SEEK_END;
        position = ::lseek(info->fd, static_cast<off_t>(distanceToMove), whence);
        if (position < 0) {
            return linux_backend::FailWithHostError(errno);
        }
    }
    if (newFilePointer != nullptr) {
        *newFilePointer = position;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
    const auto info = linux_backend::FindHandle(file);
    if (!info) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    if (const DWORD error = backend::HookedFlushError(linux_backend::Hooked(*info));
        error != ERROR_SUCCESS) {
        return Fail(error);
    }
    if (::fsync(info->fd) != 0) {
        const int error = errno;
        // A character device, pipe or socket (such as /dev/null) keeps nothing to write out:
        // the system says so with EINVAL or EROFS, and there is nothing that could be lost.
        struct stat st {};
        const bool special = ::fstat(info->fd, &st) == 0 && !S_ISREG(st.st_mode) &&
                             !S_ISBLK(st.st_mode) && !S_ISDIR(st.st_mode);
        if (!(special && (error == EINVAL || error == EROFS))) {
            // fsync() tells a loss once; the handle keeps saying so.
            if (info->writeBehind) {
                info->writeBehind->Record(error);
            }
            return linux_backend::FailWithHostError(error);
        }
    }
    // A write-back error that the write-behind was told, fsync() does not tell again.
    if (info->writeBehind) {
        if (const int error = info->writeBehind->Error(); error != 0) {
            return linux_backend::FailWithHostError(error);
        }
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL SetEndOfFile(HANDLE file) {
    const auto info = linux_backend::FindHandle(file);
    if (!info) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    if ((info->access & GENERIC_WRITE) == 0) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    struct stat st {};
    if (::fstat(info->fd, &st) != 0) {
        return linux_backend::FailWithHostError(errno);
    }
    if (!S_ISREG(st.st_mode) || !info->position) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (::ftruncate(info->fd, static_cast<off_t>(info->position->load())) != 0) {
        return linux_backend::FailWithHostError(errno);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL CloseHandle(HANDLE object) {
    const auto info = linux_backend::ReleaseHandle(object);
    if (!info) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    // Linux releases the descriptor even when close() reports an error; never retry it.
    if (::close(info->fd) != 0 && errno != EINTR) {
        return linux_backend::FailWithHostError(errno);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

}  // namespace win
