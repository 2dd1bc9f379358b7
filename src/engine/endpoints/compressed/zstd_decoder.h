// Decoding a zstd file: any sequence of frames, with or without a seek table. With a seek
// table, or where every frame states its content size, the image's size is known and a seek
// jumps to the frame that holds the offset.
#pragma once

#include <memory>

#include "engine/endpoints/compressed/image_decoder.h"

namespace varnel {

std::unique_ptr<ImageDecoder> OpenZstdDecoder(CompressedSource& source);

}  // namespace varnel
