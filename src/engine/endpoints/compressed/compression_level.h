// The compression levels the encoders take.
#pragma once

#include "engine/endpoints/compressed/image_format.h"

namespace varnel {

struct LevelRange {
    int lowest = 0;
    int highest = 0;
};

// zstd: 1 to its strongest level (22); gzip: 1 to 9; none for the other formats.
LevelRange CompressionLevels(ImageFormat format);

}  // namespace varnel
