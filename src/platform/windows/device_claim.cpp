// Windows backend: claiming a disk or volume for one handle. A volume is locked
// (FSCTL_LOCK_VOLUME) and then dismounted (FSCTL_DISMOUNT_VOLUME); a disk is claimed with
// every volume that lies on it. The locks hold until the claiming handle closes.
#include "platform/device_claim.h"

#include <string_view>
#include <vector>

#include "platform/device_map.h"
#include "platform/device_names.h"
#include "platform/windows/handle_table.h"

// The system's API, last (see native.h).
#include "platform/windows/native.h"

namespace layer {
namespace {

using win::windows_backend::HandleInfo;

::HANDLE Native(win::HANDLE handle) {
    return reinterpret_cast<::HANDLE>(handle);
}

bool Control(::HANDLE volume, ::DWORD code) {
    ::DWORD returned = 0;
    return ::DeviceIoControl(volume, code, nullptr, 0, nullptr, 0, &returned, nullptr) != 0;
}

// Whether the volume open on `volume` has an extent on disk `diskNumber`.
bool LiesOnDisk(::HANDLE volume, std::int32_t diskNumber) {
    // Room for a volume spread over a few disks.
    alignas(8) unsigned char
        buffer[win::VOLUME_DISK_EXTENTS_HEADER_SIZE + 8 * win::DISK_EXTENT_SIZE] = {};
    ::DWORD returned = 0;
    if (!::DeviceIoControl(volume, IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0, buffer,
                           sizeof buffer, &returned, nullptr)) {
        return false;
    }
    const std::uint32_t count =
        buffer[0] | buffer[1] << 8 | buffer[2] << 16 | static_cast<std::uint32_t>(buffer[3]) << 24;
    for (std::uint32_t i = 0; i < count && i < 8; ++i) {
        const unsigned char* extent =
            buffer + win::VOLUME_DISK_EXTENTS_HEADER_SIZE + i * win::DISK_EXTENT_SIZE;
        const std::uint32_t number = extent[0] | extent[1] << 8 | extent[2] << 16 |
                                     static_cast<std::uint32_t>(extent[3]) << 24;
        if (number == static_cast<std::uint32_t>(diskNumber)) {
            return true;
        }
    }
    return false;
}

void CloseAll(const std::vector<::HANDLE>& volumes) {
    for (const ::HANDLE volume : volumes) {
        ::CloseHandle(volume);
    }
}

// Locks the volumes the handle's device consists of or holds: the volume itself, or every
// volume of the map that lies on the disk. Each lock is taken on a handle of its own, which
// `locked` receives. False, with the reason set and nothing left locked, when one refuses.
bool LockVolumes(const HandleInfo& info, win::HANDLE device, std::vector<::HANDLE>& locked) {
    if (info.kind == HandleInfo::Kind::Volume) {
        return Control(Native(device), FSCTL_LOCK_VOLUME);
    }
    for (const win::VolumeEntry& volume : win::CurrentDeviceMap().volumes) {
        if (volume.node.empty() || !win::backend::IsDeviceNamespacePath(volume.node)) {
            continue;
        }
        const ::HANDLE handle =
            ::CreateFileA(volume.node.c_str(), GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            continue;  // no volume there now
        }
        if (!LiesOnDisk(handle, info.diskNumber)) {
            ::CloseHandle(handle);
            continue;
        }
        if (!Control(handle, FSCTL_LOCK_VOLUME)) {
            const ::DWORD error = ::GetLastError();
            ::CloseHandle(handle);
            CloseAll(locked);
            locked.clear();
            ::SetLastError(error);
            return false;
        }
        locked.push_back(handle);
    }
    return true;
}

}  // namespace

win::BOOL ClaimDevice(win::HANDLE device) {
    const auto info = win::windows_backend::FindHandle(device);
    if (info && !info->systemDevice && info->kind == HandleInfo::Kind::Volume &&
        info->volume.strictSectorBytes != 0) {
        // A test's stand-in for a raw volume is locked as a volume of the system is.
        HandleInfo locked = *info;
        locked.locksVolume = true;
        win::windows_backend::ReplaceHandle(device, std::move(locked));
    }
    if (!info || !info->systemDevice) {
        return TRUE;  // a file, or a file standing in for a device: nothing more to take
    }
    std::vector<::HANDLE> locked;
    if (!LockVolumes(*info, device, locked)) {
        return FALSE;
    }
    if (info->kind == HandleInfo::Kind::Volume) {
        Control(Native(device), FSCTL_DISMOUNT_VOLUME);
    }
    HandleInfo claimed = *info;
    for (const ::HANDLE volume : locked) {
        Control(volume, FSCTL_DISMOUNT_VOLUME);
        claimed.claimedVolumes.push_back(reinterpret_cast<win::HANDLE>(volume));
    }
    win::windows_backend::ReplaceHandle(device, std::move(claimed));
    ::SetLastError(ERROR_SUCCESS);
    return TRUE;
}

win::BOOL CheckDeviceClaim(win::HANDLE device) {
    const auto info = win::windows_backend::FindHandle(device);
    if (!info || !info->systemDevice) {
        return TRUE;
    }
    std::vector<::HANDLE> locked;
    if (!LockVolumes(*info, device, locked)) {
        return FALSE;
    }
    // Only asked: every lock goes again, and nothing was dismounted.
    if (info->kind == HandleInfo::Kind::Volume) {
        Control(Native(device), FSCTL_UNLOCK_VOLUME);
    }
    for (const ::HANDLE volume : locked) {
        Control(volume, FSCTL_UNLOCK_VOLUME);
    }
    CloseAll(locked);
    ::SetLastError(ERROR_SUCCESS);
    return TRUE;
}

bool NamesHostDevice(const std::string& path) {
    // "\\?\" names a file ("\\?\D:\...", "\\?\UNC\...") or, in any other form, a device or
    // volume of the system, such as "\\?\GLOBALROOT\Device\Harddisk0\Partition1".
    const std::string_view name(path);
    if (!name.starts_with("\\\\?\\")) {
        return false;
    }
    const std::string_view rest = name.substr(4);
    const bool drivePath = rest.size() >= 3 && rest[1] == ':' && rest[2] == '\\';
    return !drivePath && !rest.starts_with("UNC\\");
}

}  // namespace layer
