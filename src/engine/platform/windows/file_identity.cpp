// Windows backend: what a handle is open on, and which file or device it is.
#include "engine/platform/windows/handle_table.h"
#include "engine/platform/winapi.h"

// The system's API, last (see native.h).
#include "engine/platform/windows/native.h"

namespace win {
namespace {

// Device numbers of the layer's own: disks and volumes in ranges of their own, so that no disk
// shares a number with a volume.
constexpr ULONGLONG kDiskNumbers = ULONGLONG{1} << 32;
constexpr ULONGLONG kVolumeNumbers = ULONGLONG{2} << 32;

}  // namespace

DWORD GetFileType(HANDLE file) {
    return ::GetFileType(reinterpret_cast<::HANDLE>(file));
}

BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* fileInformation) {
    if (fileInformation == nullptr) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ::BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(reinterpret_cast<::HANDLE>(file), &info)) {
        return FALSE;
    }
    fileInformation->dwFileAttributes = info.dwFileAttributes;
    fileInformation->dwVolumeSerialNumber = info.dwVolumeSerialNumber;
    fileInformation->nFileSizeHigh = info.nFileSizeHigh;
    fileInformation->nFileSizeLow = info.nFileSizeLow;
    fileInformation->nNumberOfLinks = info.nNumberOfLinks;
    fileInformation->nFileIndexHigh = info.nFileIndexHigh;
    fileInformation->nFileIndexLow = info.nFileIndexLow;
    return TRUE;
}

BOOL GetHostDeviceNumber(HANDLE device, ULONGLONG* deviceNumber) {
    const auto info = windows_backend::FindHandle(device);
    ULONGLONG number = 0;
    if (info && info->kind == windows_backend::HandleInfo::Kind::Disk && info->diskNumber >= 0) {
        number = kDiskNumbers | static_cast<ULONGLONG>(info->diskNumber);
    } else if (info && info->kind == windows_backend::HandleInfo::Kind::Volume) {
        number = kVolumeNumbers | static_cast<unsigned char>(info->volume.letter);
    } else {
        ::SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    if (deviceNumber != nullptr) {
        *deviceNumber = number;
    }
    ::SetLastError(ERROR_SUCCESS);
    return TRUE;
}

std::string GetLoopBackingFile(const std::string& /*deviceTreeRoot*/, ULONGLONG /*deviceNumber*/) {
    return {};  // Windows has no loop devices
}

BOOL IsGeneratedFile(HANDLE /*file*/) {
    return FALSE;  // every file of Windows holds the bytes its length says
}

}  // namespace win
