// The command blocks the pass-through disk sends: INQUIRY, READ CAPACITY(10) and (16), READ(10)
// and READ(16). Multi-byte fields are big-endian, as SCSI has them; every flag not named here
// is 0 (no protection information asked for, no forced unit access, no vendor bits).
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace varnel {

// A command descriptor block of 6 to 16 bytes.
struct ScsiCommand {
    std::array<std::uint8_t, 16> bytes{};
    std::uint8_t length = 0;

    std::span<const std::uint8_t> View() const { return {bytes.data(), length}; }
};

// The answer lengths the commands below ask for.
inline constexpr std::uint16_t kInquiryAnswerBytes = 96;
inline constexpr std::uint32_t kReadCapacity10AnswerBytes = 8;
inline constexpr std::uint32_t kReadCapacity16AnswerBytes = 32;

// The standard INQUIRY data, up to `allocationLength` bytes.
ScsiCommand InquiryCommand(std::uint16_t allocationLength = kInquiryAnswerBytes);
ScsiCommand ReadCapacity10Command();
// SERVICE ACTION IN(16) with the service action READ CAPACITY(16).
ScsiCommand ReadCapacity16Command(std::uint32_t allocationLength = kReadCapacity16AnswerBytes);
// `blocks` logical blocks from `lba` on; 0 blocks transfers nothing.
ScsiCommand Read10Command(std::uint32_t lba, std::uint16_t blocks);
ScsiCommand Read16Command(std::uint64_t lba, std::uint32_t blocks);

}  // namespace varnel
