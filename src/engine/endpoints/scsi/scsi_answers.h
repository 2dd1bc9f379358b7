// The answers of INQUIRY and READ CAPACITY(10) and (16), read from the bytes the disk sent
// (which may be fewer than were asked for).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace varnel {

struct InquiryAnswer {
    std::uint8_t peripheralQualifier = 0;  // 0: a device is connected to this logical unit
    std::uint8_t deviceType = 0;           // 0: a direct-access block device (a disk)
    // The identification, trailing spaces and NULs cut off; other characters outside
    // printable ASCII become "?". Empty where the answer ends before the field.
    std::string vendor;
    std::string product;
    std::string revision;
};

InquiryAnswer ParseInquiry(std::span<const std::uint8_t> answer);

// The size of a disk in logical blocks; with READ CAPACITY(16) also its protection fields.
struct ScsiCapacity {
    std::uint64_t blockCount = 0;
    std::uint32_t blockLength = 0;  // bytes per logical block, the disk's sector size
    // PROT_EN: the disk is formatted with protection information, kept apart from the data
    // bytes; P_TYPE: its type, 0 to 2 for types 1 to 3.
    bool protectionEnabled = false;
    std::uint8_t protectionType = 0;

    std::int64_t SizeBytes() const {
        return static_cast<std::int64_t>(blockCount) * static_cast<std::int64_t>(blockLength);
    }
};

// The capacity the answer gives; nullopt where it cannot be used: shorter than 8 bytes, a
// block length of 0, a size beyond a signed 64-bit byte count, or a last block of FFFFFFFFh,
// which says that the disk is too large for this command and only READ CAPACITY(16) gives
// its size.
std::optional<ScsiCapacity> ParseReadCapacity10(std::span<const std::uint8_t> answer);
// The same for READ CAPACITY(16): nullopt when shorter than 12 bytes (the protection fields
// count as 0 when the answer ends before them), a block length of 0, or a size beyond a
// signed 64-bit byte count.
std::optional<ScsiCapacity> ParseReadCapacity16(std::span<const std::uint8_t> answer);

}  // namespace varnel
