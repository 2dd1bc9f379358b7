/*
 * Builds and recognises device-namespace names by slicing the text at fixed positions with Mid and
 * comparing each slice with the stem or prefix that InitDeviceNames fills. The two lengths below
 * must therefore stay equal to those texts.
 */
#include "engine/endpoints/device_paths.h"

namespace varnel {

namespace {

// The characters from position `first` (counting from 1) on, at most `count` of them; only
// those that exist.
std::string Mid(const std::string& text, std::size_t first, std::size_t count) {
    // Position 0 would wrap first - 1 around, and a start past the end would make substr throw, so
    // both give an empty text instead.
    if (first < 1 || first > text.size()) {
        return "";
    }
    return text.substr(first - 1, count);
}

constexpr std::size_t kStemLength = 13;   // "PhysicalDrive"
constexpr std::size_t kPrefixLength = 4;  // "\\.\"

}  // namespace

void InitDeviceNames(std::string& driveStem, std::string& devicePrefix) {
    driveStem = "PhysicalDrive";
    devicePrefix = "\\\\.\\";
}

bool IsDiskName(const std::string& text, const std::string& driveStem) {
    return Mid(text, 1, kStemLength) == driveStem;
}

bool IsBareDrive(const std::string& text) {
    // The size test comes first, so text[1] is only read when it exists.
    return text.size() == 2 && text[1] == ':';
}

bool IsPhysicalDiskPath(const std::string& text, const std::string& driveStem) {
    // Example: "\\.\PhysicalDrive2" gives characters 5 to 17, which are "PhysicalDrive".
    return Mid(text, kPrefixLength + 1, kStemLength) == driveStem;
}

bool IsDevicePath(const std::string& text, const std::string& devicePrefix) {
    return Mid(text, 1, kPrefixLength) == devicePrefix;
}

std::string VolumeLetterOf(const std::string& devicePath) {
    // Example: "\\.\C:" gives "C".
    return Mid(devicePath, kPrefixLength + 1, 1);
}

std::string DiskNameToPath(const std::string& diskName, const std::string& devicePrefix) {
    return devicePrefix + diskName;
}

std::string BareDriveToPath(const std::string& bareDrive, const std::string& devicePrefix) {
    return devicePrefix + bareDrive;
}

}  // namespace varnel
