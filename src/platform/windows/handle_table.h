// Windows backend: what the layer remembers of the handles it opened. The layer's handle is
// the system's handle; the table adds what the system does not keep for us.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/device_map.h"
#include "platform/test_hooks.h"
#include "platform/winapi.h"

namespace win::windows_backend {

struct HandleInfo {
    std::string path;  // the text given to CreateFileA
    DWORD access = 0;  // the access asked for (GENERIC_READ, GENERIC_WRITE)
    enum class Kind { File, Disk, Volume } kind = Kind::File;
    DiskEntry disk;                // kind == Disk: the map's entry the handle was opened from
    VolumeEntry volume;            // kind == Volume: the map's entry the handle was opened from
    std::int32_t diskNumber = -1;  // kind == Disk: N of PhysicalDriveN
    // A device of the system ("\\.\..."), not a file standing in for one.
    bool systemDevice = false;
    // Reads and writes go whole sectors of this many bytes to the system (sector_io.h): a
    // device of the system, or a test's stand-in for one, whose rule the layer keeps itself
    // (strictSectors). 0: transfers go as they come.
    DWORD sectorBytes = 0;
    bool strictSectors = false;
    // The volumes this handle holds locked and dismounted (see ClaimDevice); closed with it.
    std::vector<HANDLE> claimedVolumes;
    // Tests: a claimed stand-in for a raw volume, which the claim locks as it locks a volume of
    // the system: until this handle closes, every other open of the volume is refused.
    bool locksVolume = false;
};

void RegisterHandle(HANDLE handle, HandleInfo info);
// The entry of an open handle; nothing for a handle the layer did not open (the standard
// streams).
std::shared_ptr<const HandleInfo> FindHandle(HANDLE handle);
// Forgets the handle and gives back its entry.
std::shared_ptr<const HandleInfo> ReleaseHandle(HANDLE handle);
// Puts a changed entry in the place of an open handle's.
void ReplaceHandle(HANDLE handle, HandleInfo info);
// The handle as the test hooks are asked about it (valid while `info` lives): the node it
// opened is the map's for a disk or volume, the path itself for a file.
layer::HookedHandle Hooked(const HandleInfo& info);
// Whether an open handle locks the stand-in volume on `node` (see HandleInfo::locksVolume).
bool VolumeLocked(const std::string& node);

}  // namespace win::windows_backend
