// Images with an MBR partition table, for the tests of writing an image to a target smaller
// than itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varnel {

struct MbrPartition {
    std::uint32_t first = 2048;  // sector
    std::uint32_t sectors = 0;
};

// An image of `size` bytes whose MBR lists `partitions` (type 83, in entries 1, 2, ...), each
// filled with a pattern of its own; every other byte past the MBR is zero.
std::string MbrImage(std::size_t size, const std::vector<MbrPartition>& partitions);

}  // namespace varnel
