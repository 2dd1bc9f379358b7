// Windows backend: the volume queries on a drive root "X:\", for the volumes of the device
// map. The system's volumes have their root as mount point; a test's stand-in volume has a
// folder, and the questions go to the volume that holds it.
#include <string>

#include "platform/volume_lookup.h"
#include "platform/winapi.h"

// The system's API, last (see native.h).
#include "platform/windows/native.h"

namespace win {
namespace {

// The root of the system's volume that holds the map volume's mount point; empty when it has
// none (the error is set).
std::string SystemRootOf(const VolumeEntry& volume) {
    if (volume.mountPoint.empty()) {
        ::SetLastError(ERROR_NOT_READY);
        return {};
    }
    char root[MAX_PATH + 1] = {};
    if (!::GetVolumePathNameA(volume.mountPoint.c_str(), root, sizeof root)) {
        return {};
    }
    return root;
}

}  // namespace

UINT GetDriveTypeA(const char* rootPathName) {
    const auto volume = backend::FindVolumeOfRoot(rootPathName);
    return volume ? volume->driveType : DRIVE_NO_ROOT_DIR;
}

BOOL GetVolumeInformationA(const char* rootPathName, char* volumeNameBuffer, DWORD volumeNameSize,
                           DWORD* volumeSerialNumber, DWORD* maximumComponentLength,
                           DWORD* fileSystemFlags, char* fileSystemNameBuffer,
                           DWORD fileSystemNameSize) {
    const auto volume = backend::FindVolumeOfRoot(rootPathName);
    if (!volume) {
        ::SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    const std::string root = SystemRootOf(*volume);
    if (root.empty()) {
        return FALSE;
    }
    ::DWORD serial = 0;
    ::DWORD nameMax = 0;
    ::DWORD flags = 0;
    if (!::GetVolumeInformationA(root.c_str(), volumeNameBuffer, volumeNameSize, &serial, &nameMax,
                                 &flags, fileSystemNameBuffer, fileSystemNameSize)) {
        return FALSE;
    }
    if (volumeSerialNumber != nullptr) {
        *volumeSerialNumber = serial;
    }
    if (maximumComponentLength != nullptr) {
        *maximumComponentLength = nameMax;
    }
    if (fileSystemFlags != nullptr) {
        *fileSystemFlags = flags;
    }
    return TRUE;
}

BOOL GetDiskFreeSpaceExA(const char* directoryName, ULONGLONG* freeBytesAvailableToCaller,
                         ULONGLONG* totalNumberOfBytes, ULONGLONG* totalNumberOfFreeBytes) {
    const auto volume = backend::FindVolumeOfRoot(directoryName);
    if (!volume) {
        ::SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (volume->mountPoint.empty()) {
        ::SetLastError(ERROR_NOT_READY);
        return FALSE;
    }
    ULARGE_INTEGER available{};
    ULARGE_INTEGER total{};
    ULARGE_INTEGER free{};
    if (!::GetDiskFreeSpaceExA(volume->mountPoint.c_str(), &available, &total, &free)) {
        return FALSE;
    }
    if (freeBytesAvailableToCaller != nullptr) {
        *freeBytesAvailableToCaller = available.QuadPart;
    }
    if (totalNumberOfBytes != nullptr) {
        *totalNumberOfBytes = total.QuadPart;
    }
    if (totalNumberOfFreeBytes != nullptr) {
        *totalNumberOfFreeBytes = free.QuadPart;
    }
    return TRUE;
}

}  // namespace win
