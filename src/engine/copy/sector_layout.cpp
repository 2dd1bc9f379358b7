#include "engine/copy/sector_layout.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace varnel {

std::int64_t WholeSourceSectors(std::int64_t sourceSize, std::int32_t sectorSize,
                                std::int64_t start) {
    return sourceSize > start ? (sourceSize - start) / sectorSize : 0;
}

std::int64_t GaugeUnit(std::int64_t sourceSize) {
    std::int64_t unit = 1024;
    while (sourceSize / unit > std::numeric_limits<std::int32_t>::max()) {
        unit *= 2;
    }
    return unit;
}

void CutSectors(const std::uint8_t* from, std::uint8_t* to, std::int64_t count,
                const SectorLayout& layout) {
    const std::int32_t sectorSize = layout.sectorSize;
    from += layout.dataOffset;
    if (sectorSize == kImageSector && from == to) {
        return;
    }
    // Sector k's data moves from k × S after `from` to k × 512 after `to`, never onto data not
    // yet moved.
    for (std::int64_t k = 0; k < count; ++k) {
        std::memmove(to + k * kImageSector, from + k * sectorSize, kImageSector);
    }
}

SectorLayout::SectorLayout(std::int64_t size, std::int32_t sectorBytes, std::int64_t start,
                           SectorData data)
    : sourceSize(size),
      sectorSize(sectorBytes),
      startOffset(start),
      sectors(WholeSourceSectors(size, sectorBytes, start)),
      tailBytes(static_cast<std::int32_t>(std::max<std::int64_t>(size - start, 0) % sectorBytes)),
      dataOffset(data == SectorData::Last ? sectorBytes - kImageSector : 0) {}

SectorLayout SectorLayout::EndingAt(std::int64_t size) const {
    return SectorLayout(size, sectorSize, startOffset,
                        dataOffset != 0 ? SectorData::Last : SectorData::First);
}

}  // namespace varnel
