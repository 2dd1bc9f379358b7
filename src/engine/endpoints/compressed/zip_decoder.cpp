/*
 * Locates the image inside a zip archive, then hands decoding of it to OpenZipEntryDecoder. The
 * end-of-directory record is searched for backward from the file's tail. Where a zip64 locator and
 * record are present, they replace the end record's fields. The central directory is then walked
 * to its first entry that is not a folder. That entry's flags and method are checked and its zip64
 * extra field is applied. Its local header is read to find where the data starts. Every failure
 * throws a decode error that names the file offset involved.
 */
#include "engine/endpoints/compressed/zip_decoder.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "engine/endpoints/compressed/byte_order.h"
#include "engine/endpoints/compressed/decode_error.h"
#include "engine/endpoints/compressed/inflate_decoder.h"
#include "engine/endpoints/compressed/input_window.h"
#include "engine/format.h"

namespace varnel {

namespace {

// Record signatures, and the fixed sizes of each record's leading part before its variable-length
// fields.
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kEntrySignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kEndSize = 22, kZip64LocatorSize = 20, kZip64EndSize = 56;
constexpr std::size_t kEntrySize = 46, kLocalSize = 30;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kEncryptedFlag = 0x0001;
constexpr std::uint16_t kStored = 0, kDeflated = 8;
// A 32-bit field holding this value has its real value in zip64 data.
constexpr std::uint32_t kSaturated32 = 0xFFFFFFFF;
// At most 16 MiB of the directory is read.
constexpr std::int64_t kDirectoryReadLimit = 16 << 20;

// Where the central directory lies in the file, its size in bytes and its entry count.
struct Directory {
    std::int64_t offset = 0;
    std::int64_t size = 0;
    std::uint64_t entries = 0;
};

class ZipReader {
  public:
    explicit ZipReader(CompressedSource& source) : source_(source), length_(source.Length()) {}

    ZipEntryData FirstEntry() {
        const Directory directory = FindDirectory();
        if (directory.entries == 0) {
            Fail(length_, "The zip file holds no entries.");
        }
        // Comparing against length minus size avoids overflowing offset plus size. Example: length
        // 1000, size 200, offset 900 is rejected since 900 > 800.
        if (directory.offset < 0 || directory.size < 0 ||
            directory.offset > length_ - directory.size) {
            Fail(length_, "The zip file's directory lies outside the file.");
        }
        // The first file entry lies near the directory's start: no more of it is read.
        std::vector<std::uint8_t> bytes(
            static_cast<std::size_t>(std::min(directory.size, kDirectoryReadLimit)));
        Read(directory.offset, bytes.data(), bytes.size());
        std::size_t at = 0;
        // Should the first file entry lie beyond the capped bytes, ParseEntry fails with the
        // damaged-directory message.
        for (std::uint64_t i = 0; i < directory.entries; ++i) {
            if (auto entry = ParseEntry(bytes, at, directory.offset)) {
                return *entry;
            }
        }
        // Reached only when every entry in the directory is a folder.
        Fail(directory.offset, "The zip file holds no file entries, only folders.");
    }

  private:
    // Marked noreturn so FirstEntry and FindDirectory can end on a Fail without a return.
    [[noreturn]] void Fail(std::int64_t at, const std::string& reason) const {
        ThrowDecodeError(source_.Name(), at, reason);
    }

    void Read(std::int64_t at, void* buffer, std::size_t count) {
        if (!ReadExactly(source_, at, buffer, count)) {
            Fail(at, "The file ends in the middle of its zip directory.");
        }
    }

    Directory FindDirectory() {
        // The end record is 22 bytes plus a comment of at most 0xFFFF bytes, so it starts within
        // the last 65557 bytes.
        const std::int64_t tailSize = std::min<std::int64_t>(length_, kEndSize + 0xFFFF);
        std::vector<std::uint8_t> tail(static_cast<std::size_t>(tailSize));
        Read(length_ - tailSize, tail.data(), tail.size());
        // Scans backward from the last possible start. A match counts only if its comment length
        // makes it end exactly at the file's end, which rejects signature bytes inside a comment.
        // Example: with a 10-byte comment, the record starts at tailSize minus 32.
        for (std::int64_t at = tailSize - static_cast<std::int64_t>(kEndSize); at >= 0; --at) {
            const std::uint8_t* end = tail.data() + at;
            if (LoadLittle<std::uint32_t>(end) == kEndSignature &&
                at + static_cast<std::int64_t>(kEndSize) + LoadLittle<std::uint16_t>(end + 20) ==
                    tailSize) {
                const std::int64_t endOffset = length_ - tailSize + at;
                // End record fields at 16, 12 and 10: directory offset, directory size and total
                // entry count.
                Directory directory{LoadLittle<std::uint32_t>(end + 16),
                                    LoadLittle<std::uint32_t>(end + 12),
                                    LoadLittle<std::uint16_t>(end + 10)};
                // Without a zip64 record, a saturated offset cannot be used as it stands.
                if (!ReadZip64End(endOffset, directory) && directory.offset == kSaturated32) {
                    // Written to a pipe with zip64 forced: a saturated offset and no zip64
                    // record. The directory lies just before the end record.
                    directory.offset = endOffset - directory.size;
                }
                return directory;
            }
        }
        Fail(length_, "The zip file has no directory at its end.");
    }

    // Takes the sizes from the zip64 end record where a locator stands before the end record;
    // false where there is none.
    bool ReadZip64End(std::int64_t endOffset, Directory& directory) {
        std::uint8_t locator[kZip64LocatorSize];
        // No room before the end record, a failed read or a wrong signature all mean there is no
        // zip64 data. That case returns false rather than failing.
        if (endOffset < static_cast<std::int64_t>(kZip64LocatorSize) ||
            !ReadExactly(source_, endOffset - kZip64LocatorSize, locator, sizeof locator) ||
            LoadLittle<std::uint32_t>(locator) != kZip64LocatorSignature) {
            return false;
        }
        const auto recordOffset = LoadLittle<std::uint64_t>(locator + 8);
        std::uint8_t record[kZip64EndSize];
        // The record offset is checked against the length first; Read then fails if the 56 bytes
        // run past the end.
        if (recordOffset > std::uint64_t(length_)) {
            Fail(endOffset, "The zip file's zip64 directory lies outside the file.");
        }
        Read(static_cast<std::int64_t>(recordOffset), record, sizeof record);
        if (LoadLittle<std::uint32_t>(record) != kZip64EndSignature) {
            Fail(static_cast<std::int64_t>(recordOffset),
                 "The zip file's zip64 record is damaged.");
        }
        // Zip64 end record fields at 32, 40 and 48: total entries, directory size and directory
        // offset.
        directory.entries = LoadLittle<std::uint64_t>(record + 32);
        directory.size = Clamp(LoadLittle<std::uint64_t>(record + 40));
        directory.offset = Clamp(LoadLittle<std::uint64_t>(record + 48));
        return true;
    }

    // Caps values at the int64 maximum, so a huge 64-bit field fails the later signed range checks
    // instead of turning negative.
    static std::int64_t Clamp(std::uint64_t value) {
        return static_cast<std::int64_t>(
            std::min<std::uint64_t>(value, std::numeric_limits<std::int64_t>::max()));
    }

    // The entry at `at` of the directory, and `at` moved past it; nothing for a folder.
    std::optional<ZipEntryData> ParseEntry(const std::vector<std::uint8_t>& bytes, std::size_t& at,
                                           std::int64_t directoryOffset) {
        const std::int64_t entryOffset = directoryOffset + static_cast<std::int64_t>(at);
        // Written as subtractions, since at never exceeds bytes.size(): each move adds only
        // lengths already checked to fit.
        if (bytes.size() - at < kEntrySize ||
            LoadLittle<std::uint32_t>(bytes.data() + at) != kEntrySignature) {
            Fail(entryOffset, "The zip file's directory is damaged.");
        }
        const std::uint8_t* entry = bytes.data() + at;
        const std::size_t nameSize = LoadLittle<std::uint16_t>(entry + 28);
        const std::size_t extraSize = LoadLittle<std::uint16_t>(entry + 30);
        const std::size_t commentSize = LoadLittle<std::uint16_t>(entry + 32);
        // The name, extra field and comment must all lie within the bytes read; three 16-bit
        // lengths cannot overflow the sum.
        if (bytes.size() - at - kEntrySize < nameSize + extraSize + commentSize) {
            Fail(entryOffset, "The zip file's directory is damaged.");
        }
        at += kEntrySize + nameSize + extraSize + commentSize;
        const std::string name(reinterpret_cast<const char*>(entry + kEntrySize), nameSize);
        // A name ending in '/' is a folder. `at` has already moved past it, so the caller's loop
        // goes on to the next entry.
        if (!name.empty() && name.back() == '/') {
            return std::nullopt;
        }
        const std::uint16_t flags = LoadLittle<std::uint16_t>(entry + 8);
        const std::uint16_t method = LoadLittle<std::uint16_t>(entry + 10);
        if (flags & kEncryptedFlag) {
            Fail(entryOffset, Format("The zip entry \"%s\" is encrypted; only entries without a "
                                     "password can be read.",
                                     name.c_str()));
        }
        if (method != kStored && method != kDeflated) {
            Fail(entryOffset, Format("The zip entry \"%s\" is compressed with method %u; only "
                                     "stored and deflated entries can be read.",
                                     name.c_str(), unsigned{method}));
        }
        // Central entry fields: uncompressed size at 24, compressed size at 20, local header
        // offset at 42. The CRC is at 16, flags at 8 and method at 10.
        std::uint64_t size = LoadLittle<std::uint32_t>(entry + 24);
        std::uint64_t compressedSize = LoadLittle<std::uint32_t>(entry + 20);
        std::uint64_t localOffset = LoadLittle<std::uint32_t>(entry + 42);
        ApplyZip64Extra(entry + kEntrySize + nameSize, extraSize, size, compressedSize,
                        localOffset);
        ZipEntryData data;
        data.crc = LoadLittle<std::uint32_t>(entry + 16);
        data.stored = method == kStored;
        data.size = Clamp(size);
        data.begin = DataBegin(Clamp(localOffset));
        // Clamped first so the 64-bit compressed size compares against the bytes left after the
        // data's start.
        if (Clamp(compressedSize) > length_ - data.begin) {
            Fail(length_, "The file ends before the data of its zip entry.");
        }
        data.end = data.begin + static_cast<std::int64_t>(compressedSize);
        // A stored entry's data is the image itself, so both sizes must be equal.
        if (data.stored && data.end - data.begin != data.size) {
            Fail(entryOffset, "The zip entry's sizes do not agree.");
        }
        return data;
    }

    // Replaces the saturated 32-bit fields with the zip64 extra field's values, in its order.
    static void ApplyZip64Extra(const std::uint8_t* extra, std::size_t extraSize,
                                std::uint64_t& size, std::uint64_t& compressedSize,
                                std::uint64_t& localOffset) {
        std::size_t at = 0;
        // Each extra field starts with a 2-byte id and a 2-byte size. A field running past the
        // extra area ends the search and leaves the values unchanged.
        while (extraSize - at >= 4) {
            const std::uint16_t id = LoadLittle<std::uint16_t>(extra + at);
            const std::size_t fieldSize = LoadLittle<std::uint16_t>(extra + at + 2);
            at += 4;
            if (fieldSize > extraSize - at) {
                return;
            }
            if (id == kZip64ExtraId) {
                std::size_t field = 0;
                // The zip64 field holds only the saturated values, in this order. Example: with
                // only the compressed size saturated, its first 8 bytes are that size.
                for (std::uint64_t* value : {&size, &compressedSize, &localOffset}) {
                    if (*value == kSaturated32 && fieldSize - field >= 8) {
                        *value = LoadLittle<std::uint64_t>(extra + at + field);
                        field += 8;
                    }
                }
                return;
            }
            at += fieldSize;
        }
    }

    // The file offset where an entry's data begins, after its local header.
    std::int64_t DataBegin(std::int64_t localOffset) {
        std::uint8_t local[kLocalSize];
        // An offset past the end fails at once; Read catches a header that starts inside the file
        // but runs past its end.
        if (localOffset > length_) {
            Fail(length_, "The zip entry lies outside the file.");
        }
        Read(localOffset, local, sizeof local);
        if (LoadLittle<std::uint32_t>(local) != kLocalSignature) {
            Fail(localOffset, "The zip entry's local header is damaged.");
        }
        // Local header fields at 26 and 28: name and extra lengths. They can differ from the
        // central entry's, so the local ones decide where the data begins.
        return localOffset + static_cast<std::int64_t>(kLocalSize) +
               LoadLittle<std::uint16_t>(local + 26) + LoadLittle<std::uint16_t>(local + 28);
    }

    CompressedSource& source_;
    std::int64_t length_;
};

}  // namespace

std::unique_ptr<ImageDecoder> OpenZipDecoder(CompressedSource& source) {
    // The reader serves only to find the entry and is discarded once it has done so.
    return OpenZipEntryDecoder(source, ZipReader(source).FirstEntry());
}

}  // namespace varnel
