// Windows backend: the device map of this machine. The disks are the system's
// \\.\PhysicalDriveN that open, the volumes its drive letters C to Z; the names stand for
// themselves.
#include <string>

#include "platform/system_device_map.h"

// The system's API, last (see native.h).
#include "platform/windows/native.h"

namespace win::backend {
namespace {

// The disk numbers probed.
constexpr int kMaxDisks = 32;

bool DeviceOpens(const std::string& path) {
    const ::HANDLE handle = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == kSystemInvalidHandle) {
        return false;
    }
    ::CloseHandle(handle);
    return true;
}

}  // namespace

DeviceMap BuildSystemDeviceMap() {
    DeviceMap map;
    for (int number = 0; number < kMaxDisks; ++number) {
        const std::string name = "PhysicalDrive" + std::to_string(number);
        if (DeviceOpens("\\\\.\\" + name)) {
            // A missing number keeps its place, with no node, so that N stays N.
            map.disks.resize(static_cast<std::size_t>(number) + 1);
            map.disks.back().node = "\\\\.\\" + name;
            map.disks.back().name = name;
        }
    }
    const ::DWORD drives = ::GetLogicalDrives();
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        if ((drives & (1u << (letter - 'A'))) == 0) {
            continue;
        }
        VolumeEntry volume;
        volume.letter = letter;
        volume.node = std::string("\\\\.\\") + letter + ":";
        volume.mountPoint = std::string(1, letter) + ":\\";
        volume.driveType = ::GetDriveTypeA(volume.mountPoint.c_str());
        map.volumes.push_back(volume);
    }
    return map;
}

}  // namespace win::backend
