// How an image file endpoint holds the image: a source by its content, a target by its name.
#pragma once

#include <cstdint>
#include <string>

#include "engine/endpoints/endpoint.h"

namespace varnel {

class TFileStream;

// The size a source is read up to when its format does not state the image's size: far more
// than any disk, so that the copy ends where the image does.
inline constexpr std::int64_t kOpenEndedSize = std::int64_t{1} << 60;

// Looks into the image file `source`, open as `stream`. A compressed or zipped image makes it a
// CompressedImageFile, of the image's size (or kOpenEndedSize) with the file's length kept
// apart; a fixed virtual hard disk stays an image file of the size of the image before its
// footer. Raises EReadError for a file that cannot be decoded from its start (a damaged header,
// a zip without entries, a dynamic virtual hard disk).
void DescribeSourceFile(Endpoint& source, TFileStream& stream);

// The format a target file's name asks for, by its extension in any case: .zst zstd, .gz gzip,
// .vhd a fixed virtual hard disk; raw for every other name.
ImageFormat TargetFormatOf(const std::string& name);

// Gives the image file `target` the format its name asks for; a compressed one becomes a
// CompressedImageFile.
void DescribeTargetFile(Endpoint& target);

}  // namespace varnel
