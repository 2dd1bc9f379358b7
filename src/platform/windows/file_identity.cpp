// Windows backend: what a handle is open on, and which file or device it is.
#include <cstring>
#include <string>
#include <vector>

#include "platform/winapi.h"
#include "platform/windows/handle_table.h"

// The system's API, last (see native.h).
#include "platform/windows/native.h"

namespace win {
namespace {

// FNV-1a, to fold what tells one device from another into one number.
class Fold {
  public:
    void Add(const void* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            hash_ = (hash_ ^ static_cast<const unsigned char*>(data)[i]) * 0x100000001B3ULL;
        }
    }
    ULONGLONG Value() const { return hash_; }

  private:
    ULONGLONG hash_ = 0xCBF29CE484222325ULL;
};

// The serial number the device reports of itself; empty where it reports none.
std::string SerialNumberOf(::HANDLE device) {
    ::STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = ::StorageDeviceProperty;
    query.QueryType = ::PropertyStandardQuery;
    std::vector<unsigned char> answer(1024);
    ::DWORD returned = 0;
    if (!::DeviceIoControl(device, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query,
                           answer.data(), static_cast<::DWORD>(answer.size()), &returned,
                           nullptr) ||
        returned < sizeof(::STORAGE_DEVICE_DESCRIPTOR)) {
        return {};
    }
    ::STORAGE_DEVICE_DESCRIPTOR descriptor;
    std::memcpy(&descriptor, answer.data(), sizeof descriptor);
    const ::DWORD offset = descriptor.SerialNumberOffset;
    if (offset == 0 || offset >= returned) {
        return {};
    }
    const auto* first = reinterpret_cast<const char*>(answer.data()) + offset;
    return std::string(first, strnlen(first, returned - offset));
}

// The device's length in bytes; 0 where it does not answer.
LONGLONG LengthOf(::HANDLE device) {
    ::GET_LENGTH_INFORMATION length{};
    ::DWORD returned = 0;
    if (!::DeviceIoControl(device, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length, sizeof length,
                           &returned, nullptr)) {
        return 0;
    }
    return length.Length.QuadPart;
}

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

// Windows gives a disk's number to the next disk plugged in where one was pulled out, so the
// number alone does not tell that a disk was swapped between the question and the copy: the
// serial number and the length the device reports go into the answer too. A disk or volume
// that the device map points at a file is that file, and answers by its file identity.
BOOL GetHostDeviceNumber(HANDLE device, ULONGLONG* deviceNumber) {
    const auto info = windows_backend::FindHandle(device);
    if (!info || !info->systemDevice ||
        (info->kind != windows_backend::HandleInfo::Kind::Disk &&
         info->kind != windows_backend::HandleInfo::Kind::Volume)) {
        ::SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    const auto system = reinterpret_cast<::HANDLE>(device);
    Fold fold;
    const bool disk = info->kind == windows_backend::HandleInfo::Kind::Disk;
    fold.Add(&disk, sizeof disk);
    if (disk) {
        fold.Add(&info->diskNumber, sizeof info->diskNumber);
    } else {
        fold.Add(&info->volume.letter, sizeof info->volume.letter);
    }
    const std::string serial = SerialNumberOf(system);
    fold.Add(serial.data(), serial.size());
    const LONGLONG length = LengthOf(system);
    fold.Add(&length, sizeof length);
    if (deviceNumber != nullptr) {
        *deviceNumber = fold.Value();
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
