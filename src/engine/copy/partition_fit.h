// Whether an image fits a target a little smaller than itself because its partition table says
// that the part left out is unused: MBR (every partition ends before the target's end) or GPT
// (every partition ends before the target's last usable sector). A GPT image then needs its
// table moved: the primary header points to a backup header and entries at the target's end,
// and the protective MBR spans the target, every CRC-32 made again.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/copy/sector_patches.h"

namespace varnel {

struct PartitionFit {
    bool fits = false;
    // Why it is safe (the question says it) or what is in the way (the refusal says it).
    std::string reason;
    std::vector<SectorPatch> patches;  // GPT: the sectors written other than the image has them
};

// The bytes of the image's start a verdict needs: the MBR, a GPT header and its entries.
inline constexpr std::int64_t kPartitionTableBytes = 1 << 20;

// The partition table's verdict on writing an image of `imageSectors` 512-byte sectors, whose
// first bytes are `head` (kPartitionTableBytes of them, or the whole image when it is
// shorter), to a target of `targetSectors` sectors; nothing when the image has no partition
// table that can be read, or one that lists a partition past the image's end (the bytes past
// the target's end decide then).
std::optional<PartitionFit> FitByPartitionTable(std::span<const std::uint8_t> head,
                                                std::int64_t imageSectors,
                                                std::int64_t targetSectors);

}  // namespace varnel
