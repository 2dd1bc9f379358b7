#include "engine/copy/sector_patches.h"

#include <algorithm>
#include <cstring>

namespace varnel {

namespace {

constexpr std::int64_t kPatchBytes = 512;

// The part of `patch` in [offset, offset + length), as image bytes [from, to).
struct Overlap {
    std::int64_t from = 0;
    std::int64_t to = 0;
};

Overlap OverlapOf(const SectorPatch& patch, std::int64_t offset, std::int64_t length) {
    const std::int64_t start = patch.sector * kPatchBytes;
    return {std::max(start, offset), std::min(start + kPatchBytes, offset + length)};
}

}  // namespace

bool TouchesPatch(std::span<const SectorPatch> patches, std::int64_t offset, std::int64_t length) {
    return std::any_of(patches.begin(), patches.end(), [&](const SectorPatch& patch) {
        const Overlap overlap = OverlapOf(patch, offset, length);
        return overlap.from < overlap.to;
    });
}

void ApplyPatches(std::span<const SectorPatch> patches, std::int64_t offset, std::uint8_t* bytes,
                  std::int64_t length) {
    for (const SectorPatch& patch : patches) {
        const Overlap overlap = OverlapOf(patch, offset, length);
        if (overlap.from < overlap.to) {
            std::memcpy(bytes + (overlap.from - offset),
                        patch.bytes.data() + (overlap.from - patch.sector * kPatchBytes),
                        static_cast<std::size_t>(overlap.to - overlap.from));
        }
    }
}

}  // namespace varnel
