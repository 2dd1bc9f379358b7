// Linux backend: what the layer remembers of every open handle.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/device_map.h"
#include "platform/linux/write_behind.h"
#include "platform/test_hooks.h"
#include "platform/winapi.h"

namespace win::linux_backend {

struct HandleInfo {
    int fd = -1;
    std::string path;  // the text given to CreateFileA
    DWORD access = 0;  // the access asked for (GENERIC_READ, GENERIC_WRITE)
    enum class Kind { File, Disk, Volume } kind = Kind::File;
    DiskEntry disk;      // kind == Disk: the map's entry the handle was opened from
    VolumeEntry volume;  // kind == Volume: the map's entry the handle was opened from
    // A block device opened for writing without being claimed: opened read-only, and every
    // write through the handle is refused.
    bool writesRefused = false;
    // Reads and writes go whole sectors of this many bytes to the descriptor (sector_io.h): a
    // block device opened unbuffered, or a test's stand-in for a raw Windows device, whose
    // rule the layer keeps itself (strictSectors). 0: transfers go as they come.
    DWORD sectorBytes = 0;
    bool strictSectors = false;
    // Handles that write to a regular file or a block device: write-back started early.
    std::shared_ptr<WriteBehind> writeBehind;
    // Handles on a regular file or a block device: the file pointer, kept here rather than in
    // the descriptor, so that every transfer goes to its place in one pread() or pwrite()
    // without asking the kernel where it is. Shared by the copies of the entry. Pipes and
    // character devices have none: they move on as they are read or written.
    std::shared_ptr<std::atomic<std::int64_t>> position;
    // Tests: a claimed stand-in for a raw volume of Windows, which the claim locks: until this
    // handle closes, every other open of the volume is refused, as Windows refuses it.
    bool locksVolume = false;
};

// A copy of what is known of an open handle; nothing for a handle that is not open.
std::optional<HandleInfo> LookupHandle(HANDLE handle);

// The layer's own access to the table: registering takes over the descriptor and gives the
// new handle (INVALID_HANDLE_VALUE, the descriptor closed, when there is no room for it);
// FindHandle shares the entry without copying it; ReleaseHandle forgets the handle and gives back
// its entry (the caller closes the descriptor).
HANDLE RegisterHandle(HandleInfo info);
std::shared_ptr<const HandleInfo> FindHandle(HANDLE handle);
std::shared_ptr<const HandleInfo> ReleaseHandle(HANDLE handle);
// Puts a changed entry in the place of an open handle's; false when it is not open.
bool ReplaceHandle(HANDLE handle, HandleInfo info);

// Whether an open handle locks the stand-in volume on `node` (see HandleInfo::locksVolume).
bool VolumeLocked(const std::string& node);

// The host file or device a handle was opened on: the map's node for a disk or volume.
const std::string& HostPath(const HandleInfo& info);
// The handle as the test hooks are asked about it (valid while `info` lives).
layer::HookedHandle Hooked(const HandleInfo& info);

// DeviceIoControl's IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS for a volume handle.
BOOL QueryVolumeDiskExtents(const HandleInfo& info, void* outBuffer, DWORD outBufferSize,
                            DWORD* bytesReturned);

}  // namespace win::linux_backend
