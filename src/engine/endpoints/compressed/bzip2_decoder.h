// Decoding a bzip2 file of one or more streams, each block's and stream's CRC verified. The
// format does not state the image's size.
#pragma once

#include <memory>

#include "engine/endpoints/compressed/image_decoder.h"

namespace varnel {

std::unique_ptr<ImageDecoder> OpenBzip2Decoder(CompressedSource& source);

}  // namespace varnel
