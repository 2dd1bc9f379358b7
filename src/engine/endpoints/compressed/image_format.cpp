/*
 * Tells an image file's format from its content. A signature among the first eight bytes picks a
 * compressed or zip format. A file without one is then checked at its end for a virtual hard disk
 * footer: a fixed disk is VHD, another disk type raises EDecodeError, and anything else is raw.
 */
#include "engine/endpoints/compressed/image_format.h"

#include <array>
#include <cstring>

#include "engine/endpoints/compressed/byte_order.h"
#include "engine/endpoints/compressed/decode_error.h"
#include "engine/endpoints/compressed/input_window.h"
#include "engine/endpoints/compressed/vhd_footer.h"
#include "engine/endpoints/compressed/zstd_frames.h"

namespace varnel {

namespace {

// False when the file gave fewer bytes than the signature, so a short file never matches on zeros
// left in head.
bool StartsWith(const std::array<std::uint8_t, 8>& head, std::size_t available, const char* magic,
                std::size_t size) {
    return available >= size && std::memcmp(head.data(), magic, size) == 0;
}

ImageFormat FormatOfHead(const std::array<std::uint8_t, 8>& head, std::size_t available) {
    // zstd's frame and skippable-frame magics are read as one little-endian 32-bit word.
    if (available >= 4) {
        const std::uint32_t magic = LoadLittle<std::uint32_t>(head.data());
        if (magic == kZstdFrameMagic || IsZstdSkippableMagic(magic)) {
            return ImageFormat::Zstd;
        }
    }
    if (StartsWith(head, available, "\x1F\x8B\x08", 3)) {
        return ImageFormat::Gzip;
    }
    if (StartsWith(head, available,
                   "\xFD"
                   "7zXZ\0",
                   6)) {
        return ImageFormat::Xz;
    }
    // bzip2's signature must be followed by a block-size digit from '1' to '9'.
    if (StartsWith(head, available, "BZh", 3) && available >= 4 && head[3] >= '1' &&
        head[3] <= '9') {
        return ImageFormat::Bzip2;
    }
    // Either of two zip signatures counts as zip.
    if (StartsWith(head, available, "PK\x03\x04", 4) ||
        StartsWith(head, available, "PK\x05\x06", 4)) {
        return ImageFormat::Zip;
    }
    return ImageFormat::Raw;
}

}  // namespace

const char* ImageFormatName(ImageFormat format) {
    switch (format) {
        case ImageFormat::Raw:
            return "raw";
        case ImageFormat::Zstd:
            return "zstd";
        case ImageFormat::Gzip:
            return "gzip";
        case ImageFormat::Xz:
            return "xz";
        case ImageFormat::Bzip2:
            return "bzip2";
        case ImageFormat::Zip:
            return "zip";
        case ImageFormat::Vhd:
            return "VHD";
    }
    // Reached only for a value outside the enum's named ones.
    return "raw";
}

ImageFormat DetectImageFormat(CompressedSource& source) {
    const std::int64_t length = source.Length();
    std::array<std::uint8_t, 8> head{};
    // A file shorter than eight bytes is read whole; the rest of head stays zero and StartsWith
    // ignores it.
    const auto available =
        static_cast<std::size_t>(std::min<std::int64_t>(length, std::int64_t(head.size())));
    if (!ReadExactly(source, 0, head.data(), available)) {
        ThrowDecodeError(source.Name(), 0, "The file ends before its first bytes.");
    }
    // A fixed disk ends in its footer; a dynamic or differencing one also begins with a copy.
    const bool footerFirst = StartsWith(head, available, "conectix", 8);
    const ImageFormat format = FormatOfHead(head, available);
    // A compressed signature wins over any footer, and a file too short to hold a footer is raw.
    if (format != ImageFormat::Raw || length < std::int64_t(kVhdFooterSize)) {
        return format;
    }
    VhdFooterBytes footer;
    if (!ReadExactly(source, length - kVhdFooterSize, footer.data(), footer.size())) {
        ThrowDecodeError(source.Name(), length - kVhdFooterSize,
                         "The file ends before its last sector.");
    }
    const auto parsed = ParseVhdFooter(footer.data());
    if (parsed && parsed->diskType == kVhdFixedDiskType) {
        return ImageFormat::Vhd;
    }
    // A footer of another disk type raises, as does a footer signature at the start whose last
    // sector does not parse; that second case names offset 0.
    if (parsed || footerFirst) {
        ThrowDecodeError(source.Name(), footerFirst ? 0 : length - kVhdFooterSize,
                         "The file is a dynamic or differencing virtual hard disk; only fixed "
                         "ones can be read as an image.");
    }
    return ImageFormat::Raw;
}

}  // namespace varnel
