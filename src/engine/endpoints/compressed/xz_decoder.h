// Decoding an xz file: one or more streams of one or more blocks, each block's check verified;
// the image's size comes from the streams' indexes.
#pragma once

#include <memory>

#include "engine/endpoints/compressed/image_decoder.h"

namespace varnel {

std::unique_ptr<ImageDecoder> OpenXzDecoder(CompressedSource& source);

}  // namespace varnel
