// The 512-byte footer of a fixed virtual hard disk: the raw image followed by this footer is a
// disk Windows attaches. Fields are big-endian.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace varnel {

constexpr std::size_t kVhdFooterSize = 512;
constexpr std::uint32_t kVhdFixedDiskType = 2;

struct VhdGeometry {
    std::uint16_t cylinders = 0;
    std::uint8_t heads = 0;
    std::uint8_t sectorsPerTrack = 0;
};

// The cylinders, heads and sectors per track the format assigns to a disk of `size` bytes
// (whole 512-byte sectors; capped at 65535 x 16 x 255 sectors).
VhdGeometry VhdGeometryFor(std::uint64_t size);

using VhdFooterBytes = std::array<std::uint8_t, kVhdFooterSize>;

// The footer of a fixed disk holding `size` bytes, a whole number of 512-byte sectors (the
// image is padded with zeros to one). `timestamp` counts seconds since 2000-01-01 00:00 UTC;
// `uniqueId` identifies the disk.
VhdFooterBytes MakeVhdFooter(std::uint64_t size, std::uint32_t timestamp,
                             const std::array<std::uint8_t, 16>& uniqueId);

// Seconds since 2000-01-01 00:00 UTC now, and a fresh random unique id.
std::uint32_t VhdTimestampNow();
std::array<std::uint8_t, 16> NewVhdUniqueId();

struct VhdFooter {
    std::uint32_t features = 0;
    std::uint32_t version = 0;
    std::uint64_t dataOffset = 0;
    std::uint32_t timestamp = 0;
    std::uint64_t originalSize = 0;
    std::uint64_t currentSize = 0;
    VhdGeometry geometry;
    std::uint32_t diskType = 0;
    std::uint32_t checksum = 0;
};

// The footer's fields when the bytes begin with the cookie "conectix" and the checksum is
// right; nothing otherwise.
std::optional<VhdFooter> ParseVhdFooter(const std::uint8_t* bytes);

// The one's complement of the sum of the footer's bytes, the checksum field counted as zeros.
std::uint32_t VhdChecksum(const std::uint8_t* footer);

}  // namespace varnel
