// The T10 protection tuples of 520-byte sectors whose 512 data bytes come first (bytes 512 to
// 519: the guard, a CRC of the data, and two tags): whether a source carries them at all, and
// which sectors fail their check.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/copy/sector_layout.h"

namespace varnel {

// The sectors a copy looks at to tell whether a source carries protection information.
inline constexpr std::int64_t kProtectionSampleSectors = 256;

// True when sectors of this layout can carry a tuple to check.
bool MayCarryProtection(const SectorLayout& layout);

// What a few sectors tell. Sectors whose tuple is not to be checked (application tag FFFFh)
// and sectors whose data are all zeros (their guard matches whatever they are) tell nothing.
struct ProtectionSample {
    std::int64_t telling = 0;   // sectors that tell
    std::int64_t matching = 0;  // of those, the ones whose guard matches

    // The source carries protection information: the telling sectors match, but for the odd
    // damaged one.
    bool Carries() const { return telling > 0 && matching * 10 >= telling * 9; }
};

ProtectionSample SampleProtection(const std::uint8_t* sectors, std::int64_t count);

// The sectors among the `count` 520-byte sectors at `sectors` whose guard does not match their
// data, as their numbers counted from `first`, appended to `failed`.
void FindFailedGuards(const std::uint8_t* sectors, std::int64_t count, std::int64_t first,
                      std::vector<std::int64_t>& failed);

}  // namespace varnel
