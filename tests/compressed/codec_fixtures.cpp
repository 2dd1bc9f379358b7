/*
 * Builds seeded test images laid out like disk contents and decodes a whole compressed file
 * through OpenImageDecoder, so the codec tests can compare decoded bytes with a known image.
 */
#include "compressed/codec_fixtures.h"

#include <algorithm>
#include <random>

namespace varnel {

std::string DiskLikeImage(std::size_t size, std::uint32_t seed) {
    static const std::string kText =
        "The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs. ";
    // The generator is seeded, so each seed always yields the same image.
    std::mt19937 random(seed);
    std::string image(size, '\0');
    for (std::size_t sector = 0; sector * 512 < size; ++sector) {
        const std::size_t begin = sector * 512;
        const std::size_t end = std::min(size, begin + 512);
        // Each 512-byte sector's kind follows its index mod 5: sector 6 gives 1, random bytes;
        // sector 7 gives 2, text; 0 and 4 stay zero. The last sector may be short, since end stops
        // at size.
        switch (sector % 5) {
            case 1:
                for (std::size_t i = begin; i < end; ++i) {
                    image[i] = static_cast<char>(random());
                }
                break;
            case 2:
            case 3:
                for (std::size_t i = begin; i < end; ++i) {
                    image[i] = kText[(i + sector) % kText.size()];
                }
                break;
            default:
                break;  // zeros
        }
    }
    return image;
}

std::string DecodeAll(MemoryFile& file) {
    const auto decoder = OpenImageDecoder(file);
    std::string image;
    std::string buffer(100 * 1000, '\0');  // not a power of two: reads end inside frames
    // Reads until Read returns 0, the end of the image.
    while (const std::size_t got = decoder->Read(buffer.data(), buffer.size())) {
        image.append(buffer.data(), got);
    }
    return image;
}

}  // namespace varnel
