// Images that compress like disks, and decoding a whole file, for the tests of the compressed
// formats.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compressed/memory_file.h"
#include "engine/endpoints/compressed/image_decoder.h"

namespace varnel {

// An image of `size` bytes that compresses like a disk: runs of zeros, repeated text and
// random sectors.
std::string DiskLikeImage(std::size_t size, std::uint32_t seed = 7);

// All of a file's image bytes, from its start, through OpenImageDecoder.
std::string DecodeAll(MemoryFile& file);

}  // namespace varnel
