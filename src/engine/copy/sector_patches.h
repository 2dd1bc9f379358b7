// Sectors of the image that a target is written other than the image has them: the table of a
// partitioned image fitted to a target smaller than itself. Every pass that hands the image's
// bytes on (the copy as it writes, the read-back as it reads the source again) lays them over
// the image, so that what is recorded, hashed and verified is the image as written.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace varnel {

// One 512-byte sector of the image as it is written to a target it was fitted to.
struct SectorPatch {
    std::int64_t sector = 0;
    std::array<std::uint8_t, 512> bytes{};
};

// True when a patch lies (in part) in the `length` image bytes from image byte `offset`.
bool TouchesPatch(std::span<const SectorPatch> patches, std::int64_t offset, std::int64_t length);

// Lays the patches over the `length` image bytes from image byte `offset` held at `bytes`: the
// part of each patch that lies there replaces the image's bytes.
void ApplyPatches(std::span<const SectorPatch> patches, std::int64_t offset, std::uint8_t* bytes,
                  std::int64_t length);

}  // namespace varnel
