/*
 * Collects what Windows reports about one drive letter: label, serial, file system, sizes, drive
 * type and the disk the volume sits on. The constructor calls ReadVolumeInformation and then
 * ReadDiskExtent. Both build the root "X:\" from Drive. Each first resets the fields it owns, so a
 * failed query leaves them empty, zero or at DiskExtent's defaults and raises nothing.
 */
#include "discovery/nt_volume_info.h"

#include <array>
#include <cstring>
#include <vector>

#include "engine/errors.h"
#include "engine/format.h"
#include "platform/little_endian.h"
#include "platform/unique_handle.h"
#include "platform/winapi.h"

namespace varnel {

namespace {

constexpr win::DWORD kLabelBufferSize = 261;
constexpr win::DWORD kFileSystemBufferSize = 32;
// Room for the header and ten extents.
constexpr win::DWORD kExtentBufferSize = 260;

// Removable drives and RAM disks share the tag "RD". Any other type, including unknown and no-root
// letters, yields an empty tag.
std::string DriveTypeTag(win::UINT driveType) {
    switch (driveType) {
        case win::DRIVE_REMOVABLE:
        case win::DRIVE_RAMDISK:
            return "RD";
        case win::DRIVE_FIXED:
            return "HD";
        case win::DRIVE_REMOTE:
            return "ND";
        case win::DRIVE_CDROM:
            return "CD";
        default:
            return "";
    }
}

}  // namespace

TNTVolumeInfo::TNTVolumeInfo(const std::string& drive) : Drive(drive) {
    ReadVolumeInformation();
    ReadDiskExtent();
}

void TNTVolumeInfo::ReadVolumeInformation() {
    VolumeLabel.clear();
    SerialNumber.clear();
    FileSystem.clear();
    TotalSize = 0;
    FreeSize = 0;
    const std::string root = Drive + ":\\";

    std::array<char, kLabelBufferSize> label{};
    std::array<char, kFileSystemBufferSize> fileSystem{};
    win::DWORD serial = 0;
    win::DWORD maximumComponentLength = 0;
    win::DWORD fileSystemFlags = 0;
    if (win::GetVolumeInformationA(root.c_str(), label.data(), kLabelBufferSize, &serial,
                                   &maximumComponentLength, &fileSystemFlags, fileSystem.data(),
                                   kFileSystemBufferSize)) {
        // strnlen is bounded by the buffer size, so a label that fills the buffer without a
        // terminator is still cut at its end.
        VolumeLabel.assign(label.data(), strnlen(label.data(), label.size()));
        // Zero-padded to eight digits: a serial of 0x1A2B becomes "00001A2B".
        SerialNumber = Format("%.8X", serial);
        FileSystem.assign(fileSystem.data(), strnlen(fileSystem.data(), fileSystem.size()));
    }

    win::ULONGLONG freeToCaller = 0;
    win::ULONGLONG total = 0;
    win::ULONGLONG totalFree = 0;
    if (win::GetDiskFreeSpaceExA(root.c_str(), &freeToCaller, &total, &totalFree)) {
        TotalSize = static_cast<std::int64_t>(total);
        // FreeSize takes the bytes free to the calling user, which under disk quotas can be less
        // than the volume's total free bytes.
        FreeSize = static_cast<std::int64_t>(freeToCaller);
    }
}

void TNTVolumeInfo::ReadDiskExtent() {
    // Starting from the defaults keeps DiskNumber at 255 for every drive whose extent cannot be
    // read.
    Extent = DiskExtent{};
    const std::string root = Drive + ":\\";
    const win::UINT driveType = win::GetDriveTypeA(root.c_str());
    DriveType = DriveTypeTag(driveType);
    // Only removable and fixed drives are opened. Network, CD and unknown drives keep DiskNumber
    // 255.
    if (driveType != win::DRIVE_REMOVABLE && driveType != win::DRIVE_FIXED) {
        return;
    }
    // Opened only to ask where the volume lies: not claimed, so a mounted volume answers too.
    const std::string volumePath = "\\\\.\\" + Drive + ":";
    win::UniqueHandle volume(win::CreateFileA(
        volumePath.c_str(), win::GENERIC_READ | win::GENERIC_WRITE,
        win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, nullptr, win::OPEN_EXISTING, 0, 0));
    if (!volume.IsOpen()) {
        return;
    }
    std::vector<unsigned char> buffer(kExtentBufferSize, 0);
    win::DWORD returned = 0;
    if (win::DeviceIoControl(volume.Get(), win::IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0,
                             buffer.data(), kExtentBufferSize, &returned, nullptr) &&
        win::GetLittleEndian<std::uint32_t>(buffer.data()) != 0) {
        // Only the first extent is kept, so a volume spread over several disks reports the disk of
        // its first extent.
        const unsigned char* first = buffer.data() + win::VOLUME_DISK_EXTENTS_HEADER_SIZE;
        Extent.DiskNumber = win::GetLittleEndian<std::uint32_t>(first, 0);
        Extent.StartingOffset = win::GetLittleEndian<std::int64_t>(first, 8);
        Extent.ExtentLength = win::GetLittleEndian<std::int64_t>(first, 16);
    }
}

}  // namespace varnel
