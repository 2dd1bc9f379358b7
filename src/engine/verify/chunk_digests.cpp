#include "engine/verify/chunk_digests.h"

#include <algorithm>
#include <cstring>

namespace varnel {
namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

// Murmur's finaliser: every input bit reaches every output bit.
std::uint64_t Mix(std::uint64_t value) {
    value ^= value >> 33;
    value *= 0xFF51AFD7ED558CCDull;
    value ^= value >> 33;
    value *= 0xC4CEB9FE1A85EC53ull;
    value ^= value >> 33;
    return value;
}

std::uint64_t Word(const std::uint8_t* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

std::uint64_t Rotate(std::uint64_t value, int bits) {
    return (value << bits) | (value >> (64 - bits));
}

}  // namespace

std::uint64_t SectorDigest(std::int64_t sector, const std::uint8_t* bytes) {
    // Four independent lanes over the sector's 64 words, so that the multiplications overlap:
    // each step is a bijection of the lane for a given word, so one changed word always
    // changes the result. The sector's place seeds every lane.
    const std::uint64_t seed = Mix(static_cast<std::uint64_t>(sector) + 1);
    std::uint64_t lanes[4] = {seed, seed ^ 0x243F6A8885A308D3ull, seed ^ 0x13198A2E03707344ull,
                              seed ^ 0xA4093822299F31D0ull};
    for (int word = 0; word < 64; word += 4) {
        for (int lane = 0; lane < 4; ++lane) {
            std::uint64_t h = (lanes[lane] ^ Word(bytes + 8 * (word + lane))) * kMultiplier;
            lanes[lane] = h ^ (h >> 29);
        }
    }
    return Mix(lanes[0] ^ Rotate(lanes[1], 16) ^ Rotate(lanes[2], 32) ^ Rotate(lanes[3], 48));
}

std::uint64_t SectorsDigest(std::int64_t first, const std::uint8_t* bytes, std::int64_t count) {
    std::uint64_t sum = 0;
    for (std::int64_t k = 0; k < count; ++k) {
        sum += SectorDigest(first + k, bytes + k * 512);
    }
    return sum;
}

ChunkDigests::ChunkDigests(std::int64_t sectors)
    : digests_(static_cast<std::size_t>((sectors + kDigestChunkSectors - 1) / kDigestChunkSectors),
               0) {}

void ChunkDigests::Record(std::int64_t first, const std::uint8_t* bytes, std::int64_t count) {
    while (count > 0) {
        const std::int64_t chunk = first / kDigestChunkSectors;
        const std::int64_t inChunk = std::min(count, (chunk + 1) * kDigestChunkSectors - first);
        if (static_cast<std::size_t>(chunk) >= digests_.size()) {
            digests_.resize(static_cast<std::size_t>(chunk) + 1, 0);
        }
        digests_[static_cast<std::size_t>(chunk)] += SectorsDigest(first, bytes, inChunk);
        first += inChunk;
        bytes += inChunk * 512;
        count -= inChunk;
    }
}

}  // namespace varnel
