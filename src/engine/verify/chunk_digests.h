// The digests a copy keeps of what it wrote, for the verify pass to compare the target's
// read-back with: one 64-bit value per chunk of 512 output sectors, so a 1 TiB image needs
// 32 MiB. The digest is for comparison, not security: fast, and sure to change when one sector
// changes or moves to another place.
#pragma once

#include <cstdint>
#include <vector>

namespace varnel {

inline constexpr std::int64_t kDigestChunkSectors = 512;

// The digest of one 512-byte output sector at its place `sector` on the target.
std::uint64_t SectorDigest(std::int64_t sector, const std::uint8_t* bytes);

// The digest of `count` consecutive 512-byte sectors from `first`: the sum of their sector
// digests, so that a chunk's digest comes out the same whatever order and pieces its sectors
// were written in.
std::uint64_t SectorsDigest(std::int64_t first, const std::uint8_t* bytes, std::int64_t count);

class ChunkDigests {
  public:
    // Room for an image of `sectors` output sectors, every digest empty.
    explicit ChunkDigests(std::int64_t sectors);

    // Records that output sectors [first, first + count) hold `bytes`. Every sector is to be
    // recorded once. Sectors past the room make more (an image whose size was not known).
    void Record(std::int64_t first, const std::uint8_t* bytes, std::int64_t count);

    // The digest recorded for chunk `chunk` (output sectors from chunk × 512).
    std::uint64_t Recorded(std::int64_t chunk) const {
        return static_cast<std::size_t>(chunk) < digests_.size()
                   ? digests_[static_cast<std::size_t>(chunk)]
                   : 0;
    }

  private:
    std::vector<std::uint64_t> digests_;
};

}  // namespace varnel
