/*
 * Picks a decoder for a compressed source by the format DetectImageFormat reports, handing most
 * formats to their own open functions. Raw files and fixed virtual hard disks need no decoding, so
 * a WindowDecoder serves them straight from a byte range: the whole file for raw, and the bytes
 * before the footer for a disk.
 */
#include <memory>

#include "engine/endpoints/compressed/bzip2_decoder.h"
#include "engine/endpoints/compressed/decode_error.h"
#include "engine/endpoints/compressed/image_decoder.h"
#include "engine/endpoints/compressed/inflate_decoder.h"
#include "engine/endpoints/compressed/input_window.h"
#include "engine/endpoints/compressed/vhd_footer.h"
#include "engine/endpoints/compressed/window_decoder.h"
#include "engine/endpoints/compressed/xz_decoder.h"
#include "engine/endpoints/compressed/zip_decoder.h"
#include "engine/endpoints/compressed/zstd_decoder.h"

namespace varnel {

namespace {

// A fixed virtual hard disk: the image is the current size's bytes before the footer.
std::unique_ptr<ImageDecoder> OpenVhdDecoder(CompressedSource& source) {
    // The footer is the file's last 512 bytes. A file shorter than that gives a negative offset,
    // which ReadExactly refuses, so the error below is raised.
    const std::int64_t footerAt = source.Length() - static_cast<std::int64_t>(kVhdFooterSize);
    VhdFooterBytes bytes;
    if (!ReadExactly(source, footerAt, bytes.data(), bytes.size())) {
        ThrowDecodeError(source.Name(), footerAt, "The file ends before its last sector.");
    }
    const std::uint64_t size = ParseVhdFooter(bytes.data())->currentSize;
    // For example, a file of 1048576 + 512 bytes puts the footer at 1048576, so a stated size up
    // to 1048576 fits; anything larger would run into the footer.
    if (size > static_cast<std::uint64_t>(footerAt)) {
        ThrowDecodeError(source.Name(), footerAt,
                         "The virtual hard disk is shorter than the size its footer states.");
    }
    return std::make_unique<WindowDecoder>(source, ImageFormat::Vhd, 0,
                                           static_cast<std::int64_t>(size));
}

}  // namespace

std::unique_ptr<ImageDecoder> OpenImageDecoder(CompressedSource& source) {
    switch (DetectImageFormat(source)) {
        case ImageFormat::Zstd:
            return OpenZstdDecoder(source);
        case ImageFormat::Gzip:
            return OpenGzipDecoder(source);
        case ImageFormat::Xz:
            return OpenXzDecoder(source);
        case ImageFormat::Bzip2:
            return OpenBzip2Decoder(source);
        case ImageFormat::Zip:
            return OpenZipDecoder(source);
        case ImageFormat::Vhd:
            return OpenVhdDecoder(source);
        case ImageFormat::Raw:
            break;
    }
    // Raw images are read as they are, from byte 0 to the file's length.
    return std::make_unique<WindowDecoder>(source, ImageFormat::Raw, 0, source.Length());
}

}  // namespace varnel
