// DISK_GEOMETRY_EX as the layer makes it up for a disk or volume of which it knows only the
// size and the sector size: 255 heads, 63 sectors per track, whole cylinders. Shared by the
// backends' answers for disks that the device map points at files or that the host serves
// without a geometry of its own, and by the tests' stand-ins.
#pragma once

#include <cstdint>

#include "platform/winapi.h"

namespace win::backend {

// Writes the DISK_GEOMETRY_EX_SIZE bytes of the answer into `out`.
void PutDiskGeometryEx(void* out, std::int64_t size, std::uint32_t sectorBytes, bool removable);

}  // namespace win::backend
