/*
 * Sorts image files by format. A source is judged by its content through DetectImageFormat and a
 * decoder, which may change its kind and sizes. A target is judged only by its name's extension.
 * DescribeSourceFile expects source.size to hold the file's length on entry: it moves that into
 * fileSize before size takes the image's size.
 */
#include "engine/endpoints/image_file_format.h"

#include <algorithm>
#include <cctype>

#include "engine/endpoints/compressed/decode_error.h"
#include "engine/endpoints/compressed/image_decoder.h"
#include "engine/endpoints/compressed_file.h"
#include "engine/endpoints/file_stream.h"

namespace varnel {

namespace {

// The name's extension in lower case, without the dot; empty when it has none.
std::string ExtensionOf(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    const std::size_t separator = name.find_last_of("/\\");
    // A dot before the last separator belongs to a folder: "dir.v2/image" has no extension, while
    // "image." gives an empty one.
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) {
        return {};
    }
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

}  // namespace

void DescribeSourceFile(Endpoint& source, TFileStream& stream) {
    FileCompressedSource file(stream);
    try {
        // Decode errors leave through the first handler, so only a read error that is not a decode
        // error reaches the quiet return below.
        source.format = DetectImageFormat(file);
    } catch (const EDecodeError&) {
        throw;
    } catch (const EReadError&) {
        // A file whose first or last bytes cannot be read (an image on a damaged disk) is
        // copied as it is, bad sectors and all.
        return;
    }
    if (source.format == ImageFormat::Raw) {
        return;
    }
    const std::unique_ptr<ImageDecoder> decoder = OpenImageDecoder(file);
    // The length held in size until now is the file's; it is kept here before size is replaced.
    source.fileSize = source.size;
    if (source.format == ImageFormat::Vhd) {
        // A VHD keeps its image-file kind. A decoder that gives no size yields 0.
        source.size = decoder->ImageSize().value_or(0);
        return;
    }
    source.kind = EndpointKind::CompressedImageFile;
    source.sizeKnown = decoder->ImageSize().has_value();
    // An unknown size becomes kOpenEndedSize, and sizeKnown records that it was not given.
    source.size = decoder->ImageSize().value_or(kOpenEndedSize);
}

ImageFormat TargetFormatOf(const std::string& name) {
    const std::string extension = ExtensionOf(name);
    if (extension == "zst") {
        return ImageFormat::Zstd;
    }
    if (extension == "gz") {
        return ImageFormat::Gzip;
    }
    if (extension == "vhd") {
        return ImageFormat::Vhd;
    }
    return ImageFormat::Raw;
}

void DescribeTargetFile(Endpoint& target) {
    target.format = TargetFormatOf(target.name);
    // Only .zst and .gz targets change kind; a .vhd target stays an image file with the Vhd
    // format.
    if (target.format == ImageFormat::Zstd || target.format == ImageFormat::Gzip) {
        target.kind = EndpointKind::CompressedImageFile;
    }
}

}  // namespace varnel
