// Decoding deflate data with zlib: a gzip file of one or more members (CRC-32 and length of
// each checked by zlib), or the deflated entry of a zip archive (its CRC-32 and size checked
// against the archive's directory).
#pragma once

#include <cstdint>
#include <memory>

#include "engine/endpoints/compressed/image_decoder.h"

namespace varnel {

std::unique_ptr<ImageDecoder> OpenGzipDecoder(CompressedSource& source);

// The entry's data lies in [begin, end) of the source; `stored` entries are copied as they are.
struct ZipEntryData {
    std::int64_t begin = 0;
    std::int64_t end = 0;
    std::int64_t size = 0;
    std::uint32_t crc = 0;
    bool stored = false;
};
std::unique_ptr<ImageDecoder> OpenZipEntryDecoder(CompressedSource& source,
                                                  const ZipEntryData& entry);

}  // namespace varnel
