// Decoding a zip archive whose only or first file entry is the image: the entry is found
// through the central directory (zip64 included), stored and deflated entries are read and
// their CRC-32 checked. An archive without entries, an encrypted entry or another method is
// refused with a message that says so.
#pragma once

#include <memory>

#include "engine/endpoints/compressed/image_decoder.h"

namespace varnel {

std::unique_ptr<ImageDecoder> OpenZipDecoder(CompressedSource& source);

}  // namespace varnel
