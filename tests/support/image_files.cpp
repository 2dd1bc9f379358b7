/*
 * Produces the byte patterns for the copy tests, the target a copy should leave, and a comparison
 * that names where two images part.
 */
#include "support/image_files.h"

#include <algorithm>

namespace varnel {

std::string Pattern(std::size_t n, std::uint32_t seed) {
    std::string bytes(n, '\0');
    std::uint32_t state = seed * 2654435761u + 1;
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        // Each byte takes the top 8 bits of the state after one multiply-and-add step.
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

std::string ExpectedTarget(const std::string& source, std::int64_t start, std::int32_t sectorSize,
                           std::string target, const std::vector<std::int64_t>& zeroSectors) {
    const auto size = static_cast<std::int64_t>(source.size());
    // Only whole source sectors count: with a 10000-byte source, start 0 and 4096-byte sectors, k
    // runs over 0 and 1 (12288 > 10000). Source bytes 0 and 4096 onward, 512 each, go to target
    // bytes 0 and 512.
    for (std::int64_t k = 0; start + (k + 1) * sectorSize <= size; ++k) {
        const auto out = static_cast<std::size_t>(k * 512);
        if (target.size() < out + 512) {
            target.resize(out + 512);
        }
        if (std::find(zeroSectors.begin(), zeroSectors.end(), k) != zeroSectors.end()) {
            target.replace(out, 512, 512, '\0');
        } else {
            target.replace(out, 512, source, static_cast<std::size_t>(start + k * sectorSize), 512);
        }
    }
    return target;
}

testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) {
        return testing::AssertionSuccess();
    }
    // Stops at the shorter length, so when one image is a prefix of the other the offset reported
    // is that length.
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        ++at;
    }
    return testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                       << " were expected; the first difference is at byte " << at;
}

}  // namespace varnel
