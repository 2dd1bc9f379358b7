// What an image file holds, told by its content rather than its name.
#pragma once

#include "engine/endpoints/compressed/byte_stream.h"

namespace varnel {

enum class ImageFormat {
    Raw,    // the image itself
    Zstd,   // zstd frames, with or without a seek table
    Gzip,   // one or more gzip members
    Xz,     // xz streams
    Bzip2,  // one or more bzip2 streams
    Zip,    // a zip archive whose only or first entry is the image
    Vhd,    // a fixed virtual hard disk: the image and a 512-byte footer
};

// The format's short name for the status pane: "raw", "zstd", "gzip", "xz", "bzip2", "zip",
// "VHD".
const char* ImageFormatName(ImageFormat format);

// Looks at the file's first bytes and, for a virtual hard disk, at its last 512. A file too
// short for any signature is raw. Raises EReadError for a virtual hard disk of another type
// than fixed, which cannot be read as an image.
ImageFormat DetectImageFormat(CompressedSource& source);

}  // namespace varnel
