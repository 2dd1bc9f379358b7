/*
 * Maps a zstd file from its frame and block headers alone, without decoding any content, and
 * writes and reads the skippable seek-table frame that lists its data frames. WalkZstdFrame looks
 * at one offset: it parses a data frame's header through ParseFrameHeader and steps over the
 * frame's blocks through WalkBlocks. ScanZstdFrames calls it from offset 0 to the file's end to
 * build a ZstdFrameIndex. ReadZstdSeekTable builds the same index from the table at the file's
 * end, and MakeZstdSeekTable turns an index back into that table.
 */
#include "engine/endpoints/compressed/zstd_frames.h"

#include <algorithm>
#include <array>
#include <limits>

#include "engine/endpoints/compressed/byte_order.h"
#include "engine/endpoints/compressed/input_window.h"

namespace varnel {

namespace {

// Each entry holds a 32-bit compressed size and a 32-bit image size; with the checksum flag each
// entry carries 4 more bytes, 12 in all.
constexpr std::size_t kEntrySize = 8;
constexpr std::size_t kEntryWithChecksumSize = 12;
// The footer is a 32-bit frame count, one descriptor byte and the 32-bit footer magic, which is 4
// + 1 + 4 = 9 bytes.
constexpr std::size_t kFooterSize = 9;
constexpr std::uint8_t kChecksumFlag = 0x80;
constexpr std::uint8_t kReservedBits = 0x7C;
constexpr std::int64_t kMaxBlockSize = 128 * 1024;

// size counts from the frame's first byte, so it includes the 4-byte magic; contentSize stays
// empty when the header has no content-size field.
struct FrameHeader {
    std::int64_t size = 0;
    std::optional<std::int64_t> contentSize;
    bool hasChecksum = false;
};

// The header of a data frame that begins at `bytes` (at least 18 bytes of which `available`
// are valid); nothing when it is damaged or cut off.
std::optional<FrameHeader> ParseFrameHeader(const std::uint8_t* bytes, std::size_t available) {
    if (available < 5) {
        return std::nullopt;
    }
    // Byte 4, just after the magic, is the descriptor: its top two bits give the content-size
    // field's width, bit 5 marks a single segment (no window byte), bit 2 a trailing checksum, and
    // the low two bits the dictionary ID's width.
    const std::uint8_t descriptor = bytes[4];
    const unsigned contentSizeFlag = descriptor >> 6;
    const bool singleSegment = (descriptor >> 5) & 1;
    if (descriptor & 0x08) {  // the reserved bit
        return std::nullopt;
    }
    static constexpr std::size_t kDictionaryIdSizes[] = {0, 1, 2, 4};
    static constexpr std::size_t kContentSizeSizes[] = {0, 2, 4, 8};
    const std::size_t dictionaryIdSize = kDictionaryIdSizes[descriptor & 3];
    std::size_t contentSizeSize = kContentSizeSizes[contentSizeFlag];
    // A single-segment frame always states its content size, in one byte when the flag is 0.
    if (contentSizeFlag == 0 && singleSegment) {
        contentSizeSize = 1;
    }
    FrameHeader header;
    // For descriptor 0xA4 (flag 2, single segment, checksum) the size is 5 + 0 + 0 + 4 = 9; the
    // largest possible is 5 + 1 + 4 + 8 = 18.
    header.size = 5 + (singleSegment ? 0 : 1) + dictionaryIdSize + contentSizeSize;
    header.hasChecksum = (descriptor >> 2) & 1;
    if (static_cast<std::size_t>(header.size) > available) {
        return std::nullopt;
    }
    // The content-size field is the header's last, so it starts contentSizeSize bytes before the
    // header's end; a size of 0 matches no case and leaves contentSize empty.
    const std::uint8_t* field = bytes + header.size - contentSizeSize;
    switch (contentSizeSize) {
        case 1:
            header.contentSize = field[0];
            break;
        case 2:
            // The 2-byte form is stored less 256, so 0x0000 means 256.
            header.contentSize = LoadLittle<std::uint16_t>(field) + 256;
            break;
        case 4:
            header.contentSize = LoadLittle<std::uint32_t>(field);
            break;
        case 8: {
            const auto size = LoadLittle<std::uint64_t>(field);
            if (size > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return std::nullopt;
            }
            header.contentSize = static_cast<std::int64_t>(size);
            break;
        }
    }
    return header;
}

// Walks the blocks of a data frame from just after its header; the frame's compressed size,
// or the kind that ends the walk.
ZstdFrameWalk WalkBlocks(CompressedSource& source, std::int64_t offset, std::int64_t end,
                         const FrameHeader& header) {
    ZstdFrameWalk walk;
    std::int64_t at = offset + header.size;
    for (;;) {
        std::uint8_t blockHeader[3];
        // A 3-byte block header that the end cuts off, or that cannot be read, makes the frame
        // Incomplete.
        if (at + 3 > end || !ReadExactly(source, at, blockHeader, 3)) {
            walk.kind = ZstdFrameWalk::Incomplete;
            return walk;
        }
        // Bit 0 marks the last block, bits 1 and 2 give its type, and the rest give its size.
        // Bytes 21 00 00 give 33: a last block of type 0 and size 4, so at moves by 3 + 4 = 7.
        const std::uint32_t value = blockHeader[0] | (blockHeader[1] << 8) | (blockHeader[2] << 16);
        const bool last = value & 1;
        const unsigned type = (value >> 1) & 3;
        const std::int64_t size = value >> 3;
        if (type == 3 || size > kMaxBlockSize) {
            walk.kind = ZstdFrameWalk::Invalid;
            return walk;
        }
        // A type 1 block stores one byte whatever its size field says.
        at += 3 + (type == 1 ? 1 : size);
        if (last) {
            break;
        }
    }
    // The loop checks only block headers against end, so a body or checksum that runs past it is
    // caught here.
    at += header.hasChecksum ? 4 : 0;
    if (at > end) {
        walk.kind = ZstdFrameWalk::Incomplete;
        return walk;
    }
    walk.kind = ZstdFrameWalk::Data;
    walk.compressedSize = at - offset;
    walk.contentSize = header.contentSize;
    walk.hasChecksum = header.hasChecksum;
    return walk;
}

}  // namespace

ZstdFrameIndex::const_iterator FrameHolding(const ZstdFrameIndex& frames,
                                            std::int64_t imageOffset) {
    // upper_bound finds the first frame that begins after imageOffset, and the one before it holds
    // the offset. With frames at 0, 100 and 200, offset 150 gives the frame at 100.
    const auto after = std::upper_bound(
        frames.begin(), frames.end(), imageOffset,
        [](std::int64_t offset, const ZstdFrame& frame) { return offset < frame.imageOffset; });
    return after == frames.begin() ? after : after - 1;
}

std::vector<std::uint8_t> MakeZstdSeekTable(const ZstdFrameIndex& frames) {
    // The payload follows the skippable frame's 8-byte header (magic, then payload size): two
    // frames give 2 × 8 + 9 = 25 bytes, and a table of 33.
    const std::size_t payload = frames.size() * kEntrySize + kFooterSize;
    std::vector<std::uint8_t> table(8 + payload);
    StoreLittle(table.data(), kZstdSeekTableMagic);
    StoreLittle(table.data() + 4, static_cast<std::uint32_t>(payload));
    std::uint8_t* entry = table.data() + 8;
    for (const ZstdFrame& frame : frames) {
        StoreLittle(entry, static_cast<std::uint32_t>(frame.compressedSize));
        StoreLittle(entry + 4, static_cast<std::uint32_t>(frame.imageSize));
        entry += kEntrySize;
    }
    StoreLittle(entry, static_cast<std::uint32_t>(frames.size()));
    entry[4] = 0;  // no checksums in the entries: every frame carries its own
    StoreLittle(entry + 5, kZstdSeekableFooterMagic);
    return table;
}

std::optional<ZstdFrameIndex> ReadZstdSeekTable(CompressedSource& source) {
    const std::int64_t length = source.Length();
    std::uint8_t footer[kFooterSize];
    // The file must hold at least the skippable header and the footer; the footer magic and zero
    // reserved bits identify the table.
    if (length < static_cast<std::int64_t>(8 + kFooterSize) ||
        !ReadExactly(source, length - kFooterSize, footer, kFooterSize) ||
        LoadLittle<std::uint32_t>(footer + 5) != kZstdSeekableFooterMagic ||
        (footer[4] & kReservedBits) != 0) {
        return std::nullopt;
    }
    const std::uint32_t count = LoadLittle<std::uint32_t>(footer);
    // With the checksum flag each entry is 12 bytes, but only the two sizes in its first 8 are
    // read below.
    const std::size_t entrySize = (footer[4] & kChecksumFlag) ? kEntryWithChecksumSize : kEntrySize;
    const std::int64_t tableSize = std::int64_t{count} * entrySize + kFooterSize;
    // A 1033-byte file whose footer counts two 8-byte entries has tableSize 25 and tableStart
    // 1000.
    const std::int64_t tableStart = length - tableSize - 8;
    std::uint8_t frameHeader[8];
    // The header at tableStart must carry the seek-table magic and a size equal to the payload
    // worked out from the footer; a negative start means the count claims more than the file
    // holds.
    if (tableStart < 0 || !ReadExactly(source, tableStart, frameHeader, 8) ||
        LoadLittle<std::uint32_t>(frameHeader) != kZstdSeekTableMagic ||
        LoadLittle<std::uint32_t>(frameHeader + 4) != tableSize) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> entries(static_cast<std::size_t>(tableSize - kFooterSize));
    if (!ReadExactly(source, tableStart + 8, entries.data(), entries.size())) {
        return std::nullopt;
    }
    ZstdFrameIndex frames(count);
    std::int64_t compressedOffset = 0, imageOffset = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = entries.data() + std::size_t{i} * entrySize;
        // Offsets are not stored: each frame starts where the one before it ended, in the file and
        // in the image.
        frames[i] = {compressedOffset, LoadLittle<std::uint32_t>(entry), imageOffset,
                     LoadLittle<std::uint32_t>(entry + 4)};
        compressedOffset += frames[i].compressedSize;
        imageOffset += frames[i].imageSize;
    }
    // The listed frames must fill the file exactly up to the table; in the example above their
    // compressed sizes must add up to 1000.
    if (compressedOffset != tableStart) {
        return std::nullopt;
    }
    return frames;
}

ZstdFrameWalk WalkZstdFrame(CompressedSource& source, std::int64_t offset, std::int64_t end) {
    std::array<std::uint8_t, 18> head{};
    const auto available = static_cast<std::size_t>(
        std::min<std::int64_t>(end - offset, static_cast<std::int64_t>(head.size())));
    ZstdFrameWalk walk;
    // Fewer than 4 bytes cannot hold a magic: none at all is Invalid, and a few are a cut-off
    // frame.
    if (available < 4 || !ReadExactly(source, offset, head.data(), available)) {
        walk.kind = available == 0 ? ZstdFrameWalk::Invalid : ZstdFrameWalk::Incomplete;
        return walk;
    }
    const std::uint32_t magic = LoadLittle<std::uint32_t>(head.data());
    if (IsZstdSkippableMagic(magic)) {
        if (available < 8) {
            walk.kind = ZstdFrameWalk::Incomplete;
            return walk;
        }
        walk.compressedSize = 8 + std::int64_t{LoadLittle<std::uint32_t>(head.data() + 4)};
        if (offset + walk.compressedSize > end) {
            walk.kind = ZstdFrameWalk::Incomplete;
            return walk;
        }
        walk.kind = ZstdFrameWalk::Skippable;
        std::uint8_t tail[4];
        // A seek table needs room for its 8-byte header and 9-byte footer and must end in the
        // footer magic; its entries are not checked here.
        walk.isSeekTable = magic == kZstdSeekTableMagic && walk.compressedSize >= 8 + 9 &&
                           ReadExactly(source, offset + walk.compressedSize - 4, tail, 4) &&
                           LoadLittle<std::uint32_t>(tail) == kZstdSeekableFooterMagic;
        return walk;
    }
    // An unknown magic leaves kind at its default, Invalid.
    if (magic != kZstdFrameMagic) {
        return walk;
    }
    const auto header = ParseFrameHeader(head.data(), available);
    if (!header) {
        // A header that fails to parse from fewer than 18 bytes may only be cut off by the end;
        // one that fails from all 18 is damaged.
        walk.kind = available < head.size() ? ZstdFrameWalk::Incomplete : ZstdFrameWalk::Invalid;
        return walk;
    }
    return WalkBlocks(source, offset, end, *header);
}

std::optional<ZstdFrameIndex> ScanZstdFrames(CompressedSource& source) {
    const std::int64_t end = source.Length();
    ZstdFrameIndex frames;
    std::int64_t offset = 0, imageOffset = 0;
    while (offset < end) {
        const ZstdFrameWalk walk = WalkZstdFrame(source, offset, end);
        if (walk.kind == ZstdFrameWalk::Data) {
            // A frame without a content size leaves every later image offset unknown, so the whole
            // scan fails; the sum is checked for overflow before it is added.
            if (!walk.contentSize ||
                *walk.contentSize > std::numeric_limits<std::int64_t>::max() - imageOffset) {
                return std::nullopt;
            }
            frames.push_back({offset, walk.compressedSize, imageOffset, *walk.contentSize});
            imageOffset += *walk.contentSize;
        } else if (walk.kind != ZstdFrameWalk::Skippable) {
            return std::nullopt;
        }
        offset += walk.compressedSize;
    }
    return frames;
}

}  // namespace varnel
