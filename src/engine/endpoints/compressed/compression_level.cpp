/*
 * Gives the range of levels each encoder accepts, zstd's upper end taken from the linked library;
 * every other format gets 0 to 0.
 */
#include "engine/endpoints/compressed/compression_level.h"

#include <zlib.h>
#include <zstd.h>

namespace varnel {

LevelRange CompressionLevels(ImageFormat format) {
    switch (format) {
        case ImageFormat::Zstd:
            return {1, ZSTD_maxCLevel()};
        case ImageFormat::Gzip:
            return {Z_BEST_SPEED, Z_BEST_COMPRESSION};
        default:
            return {};
    }
}

}  // namespace varnel
