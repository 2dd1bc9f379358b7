/*
 * Reads a driver geometry answer and picks fields from it at fixed byte offsets. The size and the
 * media type each make their own query and raise through QueryDevice on a refusal. The sector size
 * queries the driver directly, so a refusal or a short answer yields 0 instead of an exception.
 */
#include "engine/endpoints/disk_geometry.h"

#include <array>

#include "engine/endpoints/device_query.h"
#include "engine/endpoints/file_stream.h"
#include "platform/little_endian.h"

namespace varnel {

using namespace win;

namespace {

using GeometryBuffer = std::array<unsigned char, DISK_GEOMETRY_EX_SIZE>;

// The disk's DISK_GEOMETRY_EX; a refusal raises EDeviceError.
GeometryBuffer QueryGeometry(TFileStream& stream) {
    GeometryBuffer buffer{};
    QueryDevice(stream, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, buffer.data(), DISK_GEOMETRY_EX_SIZE,
                "geometry");
    return buffer;
}

constexpr std::size_t kMediaTypeOffset = 8;
constexpr std::size_t kBytesPerSectorOffset = 20;
constexpr std::size_t kDiskSizeOffset = 24;

}  // namespace

std::int64_t GetDiskSize(TFileStream& stream) {
    // Each call queries the driver again. GetMediaTypeName does not share this answer.
    return GetLittleEndian<std::int64_t>(QueryGeometry(stream).data(), kDiskSizeOffset);
}

std::string GetMediaTypeName(TFileStream& stream) {
    const auto mediaType =
        GetLittleEndian<std::int32_t>(QueryGeometry(stream).data(), kMediaTypeOffset);
    return MediaTypeText(mediaType);
}

std::int32_t GetDeviceSectorSize(TFileStream& stream) {
    GeometryBuffer buffer{};
    DWORD returned = 0;
    if (!DeviceIoControl(stream.Handle(), IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0,
                         buffer.data(), DISK_GEOMETRY_EX_SIZE, &returned, nullptr) ||
        returned < kBytesPerSectorOffset + 4) {
        return 0;
    }
    // The field is read unsigned and then narrowed to the int32 the callers take.
    return static_cast<std::int32_t>(
        GetLittleEndian<std::uint32_t>(buffer.data(), kBytesPerSectorOffset));
}

std::string MediaTypeText(std::int32_t mediaType) {
    // The cases are tested in this order. A value in 1 to 10 is "Floppy Disk" before the named
    // constants are compared, and a value in no case, negatives included, is "Undefined".
    if (mediaType == 0) {
        return "Unknown Media Type";
    }
    if (mediaType >= 1 && mediaType <= 10) {
        return "Floppy Disk";
    }
    if (mediaType == RemovableMedia) {
        return "Removable Drive";
    }
    if (mediaType == FixedMedia) {
        return "Fixed Drive";
    }
    if (mediaType >= 13 && mediaType <= 25) {
        return "Zip / Other";
    }
    return "Undefined";
}

}  // namespace varnel
