// The frames of a zstd file and the seek table that lists them: a skippable frame with the
// magic 0x184D2A5E holding one entry per data frame (compressed size, decompressed size, both
// 32-bit little-endian) and a 9-byte footer (the number of frames, a descriptor byte, the
// magic 0x8F92EAB1).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/endpoints/compressed/byte_stream.h"

namespace varnel {

constexpr std::uint32_t kZstdFrameMagic = 0xFD2FB528;
constexpr std::uint32_t kZstdSeekTableMagic = 0x184D2A5E;
constexpr std::uint32_t kZstdSeekableFooterMagic = 0x8F92EAB1;
// Frames made with large windows (zstd --long, up to 2 GiB) are decoded where the address
// space holds them.
constexpr int kZstdMaxWindowLog = sizeof(void*) == 8 ? 31 : 30;
// The most image bytes the encoder puts in one frame; a resume keeps only frames up to it.
constexpr std::int64_t kZstdMaxFrameSize = 64 << 20;

// True for the magic of a skippable frame (0x184D2A50 to 0x184D2A5F).
inline bool IsZstdSkippableMagic(std::uint32_t magic) {
    return (magic & 0xFFFFFFF0) == 0x184D2A50;
}

// One data frame: where it lies in the file and which image bytes it holds.
struct ZstdFrame {
    std::int64_t compressedOffset = 0;
    std::int64_t compressedSize = 0;
    std::int64_t imageOffset = 0;
    std::int64_t imageSize = 0;
};
using ZstdFrameIndex = std::vector<ZstdFrame>;

// The last frame that begins at or before the image offset (the first for an empty image);
// `frames` is not empty.
ZstdFrameIndex::const_iterator FrameHolding(const ZstdFrameIndex& frames, std::int64_t imageOffset);

// The seek table's skippable frame for these frames (each frame's sizes below 4 GiB).
std::vector<std::uint8_t> MakeZstdSeekTable(const ZstdFrameIndex& frames);

// The frames listed by the seek table at the file's end, when there is one and it agrees with
// the file's length; nothing otherwise.
std::optional<ZstdFrameIndex> ReadZstdSeekTable(CompressedSource& source);

// What lies at one offset of a zstd file, found from the frame's headers alone.
struct ZstdFrameWalk {
    enum Kind {
        Data,        // a whole data frame
        Skippable,   // a whole skippable frame
        Incomplete,  // a frame that the file's end cuts off
        Invalid,     // no frame, or a damaged header
    } kind = Invalid;
    std::int64_t compressedSize = 0;
    std::optional<std::int64_t> contentSize;  // a data frame's content size, where it says it
    bool hasChecksum = false;
    bool isSeekTable = false;  // a skippable frame that ends in the seekable footer's magic
};
ZstdFrameWalk WalkZstdFrame(CompressedSource& source, std::int64_t offset, std::int64_t end);

// The data frames of the whole file when every one states its content size and the frames
// reach the file's end whole; nothing otherwise.
std::optional<ZstdFrameIndex> ScanZstdFrames(CompressedSource& source);

}  // namespace varnel
