/*
 * Builds a DISK_GEOMETRY_EX answer from only a size and a sector size, with fixed heads and
 * sectors per track and the cylinder count derived from them.
 */
#include "platform/disk_geometry.h"

#include <cstring>

#include "platform/little_endian.h"

namespace win::backend {
namespace {

constexpr std::uint32_t kTracksPerCylinder = 255;
constexpr std::uint32_t kSectorsPerTrack = 63;

}  // namespace

void PutDiskGeometryEx(void* out, std::int64_t size, std::uint32_t sectorBytes, bool removable) {
    std::memset(out, 0, DISK_GEOMETRY_EX_SIZE);
    // With 512-byte sectors a cylinder is 255 * 63 * 512 = 8,225,280 bytes, so a 1 GiB size gives
    // 130 cylinders; the leftover bytes are dropped from the cylinder count, while the exact size
    // is written at offset 24.
    const std::int64_t cylinderBytes =
        std::int64_t{kTracksPerCylinder} * kSectorsPerTrack * sectorBytes;
    PutLittleEndian<std::int64_t>(out, 0, size / cylinderBytes);
    PutLittleEndian<std::int32_t>(out, 8, removable ? RemovableMedia : FixedMedia);
    PutLittleEndian<std::uint32_t>(out, 12, kTracksPerCylinder);
    PutLittleEndian<std::uint32_t>(out, 16, kSectorsPerTrack);
    PutLittleEndian<std::uint32_t>(out, 20, sectorBytes);
    PutLittleEndian<std::int64_t>(out, 24, size);
}

}  // namespace win::backend
