/*
 * Decides from a table of 512-byte sectors whether an image can be written to a smaller target.
 * FitByPartitionTable requires the 0x55 0xAA boot signature, tries a GPT header in sector 1
 * through ReadGpt and FitGpt, and otherwise reads the four MBR entries through FitMbr. Either
 * verdict is nothing when a partition lies past the image's end. For a GPT that fits, FitGpt also
 * builds the sector patches that rewrite the protective MBR and the primary header and place a
 * backup table at the target's end.
 */
#include "engine/copy/partition_fit.h"

#include <algorithm>
#include <cstring>

#include "engine/copy/crc32.h"
#include "engine/format.h"
#include "platform/little_endian.h"

namespace varnel {

namespace {

using win::GetLittleEndian;
using win::PutLittleEndian;

constexpr std::int64_t kSector = 512;
// Offset of the four 16-byte MBR entries; in each, byte 4 is the type, and bytes 8 and 12 hold the
// first sector and the sector count, little-endian.
constexpr std::size_t kMbrEntries = 446;
constexpr std::size_t kMbrEntryBytes = 16;
constexpr std::uint8_t kProtectiveType = 0xEE;
constexpr char kGptSignature[] = "EFI PART";

// GPT header fields.
constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kHeaderCrc = 16;
constexpr std::size_t kMyLba = 24;
constexpr std::size_t kAlternateLba = 32;
constexpr std::size_t kFirstUsable = 40;
constexpr std::size_t kLastUsable = 48;
constexpr std::size_t kEntriesLba = 72;
constexpr std::size_t kEntryCount = 80;
constexpr std::size_t kEntrySize = 84;
constexpr std::size_t kEntriesCrc = 88;

bool HasBootSignature(std::span<const std::uint8_t> head) {
    return head.size() >= 512 && head[510] == 0x55 && head[511] == 0xAA;
}

// Example: 2048 sectors give "1.0 MB".
std::string SizeText(std::int64_t sectors) {
    return Format("%.1f MB", static_cast<double>(sectors * kSector) / (1024.0 * 1024.0));
}

// The MBR's verdict: every primary partition (an extended one with the logical ones in it)
// ends at or before the target's end.
std::optional<PartitionFit> FitMbr(std::span<const std::uint8_t> head, std::int64_t imageSectors,
                                   std::int64_t targetSectors) {
    // Starts at 1 to cover the MBR's own sector and grows to the furthest partition end.
    std::int64_t used = 1;
    int partitions = 0;
    std::optional<PartitionFit> inTheWay;  // the first partition past the target's end
    for (int k = 0; k < 4; ++k) {
        const std::uint8_t* entry = head.data() + kMbrEntries + k * kMbrEntryBytes;
        const auto start = GetLittleEndian<std::uint32_t>(entry, 8);
        const auto count = GetLittleEndian<std::uint32_t>(entry, 12);
        // A type of 0 or a zero count marks an empty entry.
        if (entry[4] == 0 || count == 0) {
            continue;
        }
        ++partitions;
        // The end is exclusive. Example: image 2000 sectors, target 1800, a partition from 63 of
        // 1700 sectors ends at 1763, so it fits and 1763 sectors count as used.
        const std::int64_t end = std::int64_t{start} + count;
        if (end > imageSectors) {
            return std::nullopt;  // a table that does not describe this image
        }
        // Only the first partition past the target is reported, but the loop goes on so that a
        // later entry past the image's end still yields nothing.
        if (end > targetSectors && !inTheWay) {
            inTheWay = PartitionFit{false,
                                    Format("partition %d of the image's MBR ends at byte %lld, "
                                           "past the target's end",
                                           k + 1, static_cast<long long>(end * kSector)),
                                    {}};
        }
        used = std::max(used, end);
    }
    // A boot sector whose four entries are all empty is not taken as a partition table.
    if (partitions == 0) {
        return std::nullopt;
    }
    if (inTheWay) {
        return inTheWay;
    }
    return PartitionFit{
        true,
        Format("every partition of the image's MBR ends within the first %s; "
               "the %s left out are unused",
               SizeText(used).c_str(), SizeText(imageSectors - targetSectors).c_str()),
        {}};
}

// `header` points into the caller's `head` buffer and is valid only as long as that buffer is.
struct Gpt {
    const std::uint8_t* header;
    std::uint32_t headerSize;
    std::int64_t entriesLba;
    std::uint32_t entryCount;
    std::uint32_t entrySize;
};

std::optional<Gpt> ReadGpt(std::span<const std::uint8_t> head) {
    if (head.size() < 2 * kSector || std::memcmp(head.data() + kSector, kGptSignature, 8) != 0) {
        return std::nullopt;
    }
    Gpt gpt{head.data() + kSector,
            GetLittleEndian<std::uint32_t>(head.data() + kSector, kHeaderSize),
            GetLittleEndian<std::int64_t>(head.data() + kSector, kEntriesLba),
            GetLittleEndian<std::uint32_t>(head.data() + kSector, kEntryCount),
            GetLittleEndian<std::uint32_t>(head.data() + kSector, kEntrySize)};
    const std::int64_t entriesEnd =
        gpt.entriesLba * kSector + std::int64_t{gpt.entryCount} * gpt.entrySize;
    // These checks keep FitGpt's reads inside `head` and keep the CRC span within one sector.
    // Example: 128 entries of 128 bytes at sector 2 end at byte 1024 + 16384 = 17408.
    if (gpt.headerSize < 92 || gpt.headerSize > kSector || gpt.entrySize < 128 ||
        gpt.entrySize % 8 != 0 || gpt.entriesLba < 2 ||
        entriesEnd > static_cast<std::int64_t>(head.size())) {
        return std::nullopt;
    }
    return gpt;
}

// The header `gpt.header` as it must read at `myLba`, pointing to `alternateLba`, its entries
// at `entriesLba`, its sectors usable up to `lastUsable`.
SectorPatch Header(const Gpt& gpt, std::int64_t myLba, std::int64_t alternateLba,
                   std::int64_t entriesLba, std::int64_t lastUsable) {
    SectorPatch patch{myLba, {}};
    std::memcpy(patch.bytes.data(), gpt.header, kSector);
    PutLittleEndian<std::int64_t>(patch.bytes.data(), kMyLba, myLba);
    PutLittleEndian<std::int64_t>(patch.bytes.data(), kAlternateLba, alternateLba);
    PutLittleEndian<std::int64_t>(patch.bytes.data(), kLastUsable, lastUsable);
    PutLittleEndian<std::int64_t>(patch.bytes.data(), kEntriesLba, entriesLba);
    // The CRC field is zeroed before the CRC is taken over the first headerSize bytes, as GPT
    // defines it; the entry-array CRC stays as copied because the entries are copied unchanged.
    PutLittleEndian<std::uint32_t>(patch.bytes.data(), kHeaderCrc, 0);
    PutLittleEndian<std::uint32_t>(patch.bytes.data(), kHeaderCrc,
                                   Crc32({patch.bytes.data(), gpt.headerSize}));
    return patch;
}

// The protective MBR spanning a target of `targetSectors` sectors.
SectorPatch ProtectiveMbr(std::span<const std::uint8_t> head, std::int64_t targetSectors) {
    SectorPatch patch{0, {}};
    std::memcpy(patch.bytes.data(), head.data(), kSector);
    for (int k = 0; k < 4; ++k) {
        std::uint8_t* entry = patch.bytes.data() + kMbrEntries + k * kMbrEntryBytes;
        if (entry[4] == kProtectiveType) {
            // The protective entry's size field is 32 bits, so larger targets are capped at
            // 0xFFFFFFFF; a target of 1,000,000 sectors gets 999,999. The entry's first sector is
            // left as the image has it.
            const std::int64_t spanned =
                std::min<std::int64_t>(targetSectors - 1, std::int64_t{0xFFFFFFFF});
            PutLittleEndian<std::uint32_t>(entry, 12, static_cast<std::uint32_t>(spanned));
        }
    }
    return patch;
}

std::optional<PartitionFit> FitGpt(std::span<const std::uint8_t> head, const Gpt& gpt,
                                   std::int64_t imageSectors, std::int64_t targetSectors) {
    const std::uint8_t* entries = head.data() + gpt.entriesLba * kSector;
    const std::int64_t entryBytes = std::int64_t{gpt.entryCount} * gpt.entrySize;
    const std::int64_t entrySectors = (entryBytes + kSector - 1) / kSector;
    // The last two sectors and the entry array are held back at the target's end. Example:
    // 2,000,000 sectors and 16384 bytes of entries (32 sectors) give last usable 1,999,966, backup
    // entries 1,999,967 to 1,999,998 and backup header 1,999,999.
    const std::int64_t lastUsable = targetSectors - 2 - entrySectors;
    // Starts at the image's first usable sector, so a table with no partitions still reports the
    // area before it.
    std::int64_t used = GetLittleEndian<std::int64_t>(gpt.header, kFirstUsable);
    std::optional<PartitionFit> inTheWay;  // the first partition past the last usable sector
    for (std::uint32_t k = 0; k < gpt.entryCount; ++k) {
        const std::uint8_t* entry = entries + std::size_t{k} * gpt.entrySize;
        // An entry whose first 16 bytes (its type) are all zero is unused.
        if (std::all_of(entry, entry + 16, [](std::uint8_t b) { return b == 0; })) {
            continue;  // an unused entry
        }
        // Offset 40 holds the partition's last sector, inclusive, so its end is last + 1.
        const auto last = GetLittleEndian<std::int64_t>(entry, 40);
        if (last >= imageSectors) {
            return std::nullopt;
        }
        if (last > lastUsable && !inTheWay) {
            inTheWay = PartitionFit{false,
                                    Format("partition %u of the image's GPT ends at byte %lld, "
                                           "past the target's last usable sector",
                                           k + 1, static_cast<long long>((last + 1) * kSector)),
                                    {}};
        }
        used = std::max(used, last + 1);
    }
    if (inTheWay) {
        return inTheWay;
    }
    PartitionFit fit{true,
                     Format("every partition of the image's GPT ends within the first %s; the "
                            "%s left out are unused, and the GPT's backup is written at the "
                            "target's end",
                            SizeText(used).c_str(), SizeText(imageSectors - targetSectors).c_str()),
                     {}};
    const std::int64_t backupHeader = targetSectors - 1;
    const std::int64_t backupEntries = backupHeader - entrySectors;
    // Patches follow in order: protective MBR, primary header, backup entries, backup header; the
    // primary header keeps its entry array where the image has it.
    fit.patches.push_back(ProtectiveMbr(head, targetSectors));
    fit.patches.push_back(Header(gpt, 1, backupHeader, gpt.entriesLba, lastUsable));
    for (std::int64_t s = 0; s < entrySectors; ++s) {
        SectorPatch patch{backupEntries + s, {}};
        const std::int64_t from = s * kSector;
        // The last entry sector takes only the remaining bytes when the array is not a whole
        // number of sectors.
        std::memcpy(patch.bytes.data(), entries + from,
                    static_cast<std::size_t>(std::min(kSector, entryBytes - from)));
        fit.patches.push_back(patch);
    }
    fit.patches.push_back(Header(gpt, backupHeader, 1, backupEntries, lastUsable));
    return fit;
}

}  // namespace

std::optional<PartitionFit> FitByPartitionTable(std::span<const std::uint8_t> head,
                                                std::int64_t imageSectors,
                                                std::int64_t targetSectors) {
    if (!HasBootSignature(head)) {
        return std::nullopt;
    }
    // A GPT is tried first because a GPT disk also carries an MBR with a protective entry; a
    // header that fails ReadGpt's checks falls back to the MBR verdict.
    if (const std::optional<Gpt> gpt = ReadGpt(head)) {
        return FitGpt(head, *gpt, imageSectors, targetSectors);
    }
    return FitMbr(head, imageSectors, targetSectors);
}

}  // namespace varnel
