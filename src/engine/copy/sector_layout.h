// How the image lies in the source: sectors of S bytes from a start offset, each cut to its
// first 512 bytes. One home for the sizes, the cut and the gauge's unit, for every pass over
// the image (the copy, the read-ahead, the read-back).
#pragma once

#include <array>
#include <cstdint>

namespace varnel {

// The sectors of the image.
inline constexpr std::int32_t kImageSector = 512;
// The source sector sizes a copy cuts to 512 bytes, in the order of the sector-size buttons.
inline constexpr std::array<std::int32_t, 4> kSourceSectorSizes = {512, 518, 520, 522};
// A sector size to be found from the source: a pass-through disk's own, or 520 for a source whose
// sectors carry T10 protection tuples at 520 bytes, otherwise 512.
inline constexpr std::int32_t kSectorSizeAuto = -1;
// Source sectors per chunk: the step of a pass.
inline constexpr std::int64_t kChunkSectors = 512;

// Where a source sector's 512 bytes of data lie: first (the rest of the sector follows them:
// protection information, a checksum) or last (a header comes before them).
enum class SectorData { First, Last };

// The whole source sectors from `start` on, of which the image holds the first 512 bytes each.
std::int64_t WholeSourceSectors(std::int64_t sourceSize, std::int32_t sectorSize,
                                std::int64_t start);

// The number of source bytes one gauge step stands for: 1024, doubled as often as needed for
// the source size in those units to fit the gauge's signed 32-bit MaxValue.
std::int64_t GaugeUnit(std::int64_t sourceSize);

// The fixed facts of one pass over a source.
struct SectorLayout {
    std::int64_t sourceSize = 0;
    std::int32_t sectorSize = 512;
    std::int64_t startOffset = 0;
    std::int64_t sectors = 0;     // whole source sectors from the start offset on
    std::int32_t tailBytes = 0;   // bytes of a part-sector after them: read, never written
    std::int32_t dataOffset = 0;  // where a sector's 512 bytes of data begin in it

    SectorLayout() = default;
    SectorLayout(std::int64_t size, std::int32_t sectorSize, std::int64_t start,
                 SectorData data = SectorData::First);

    // Where source sector `sector` (counted from the start offset) begins in the source.
    std::int64_t SourcePosition(std::int64_t sector) const {
        return startOffset + sector * sectorSize;
    }
    // Where its 512 bytes of data begin.
    std::int64_t DataPosition(std::int64_t sector) const {
        return SourcePosition(sector) + dataOffset;
    }
    // The source bytes to read for sectors [first, first + count): with the part-sector after
    // the last one.
    std::int64_t ReadLength(std::int64_t first, std::int64_t count) const {
        return count * sectorSize + (first + count == sectors ? tailBytes : 0);
    }
    // The source bytes from the start offset to the end: what the progress counts.
    std::int64_t RangeBytes() const { return sectors * sectorSize + tailBytes; }
    // The image's length.
    std::int64_t ImageBytes() const { return sectors * kImageSector; }

    // The same layout over a source that turned out to end at `size`.
    SectorLayout EndingAt(std::int64_t size) const;
};

// Moves the 512 data bytes of each of `count` source sectors at `from` one after another to
// `to`, which lies at or before `from` (the same place cuts in place).
void CutSectors(const std::uint8_t* from, std::uint8_t* to, std::int64_t count,
                const SectorLayout& layout);

}  // namespace varnel
