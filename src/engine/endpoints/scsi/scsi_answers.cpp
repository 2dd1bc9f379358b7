/*
 * Turns the raw bytes of INQUIRY and READ CAPACITY answers into structs, reading only as far as
 * the answer reaches. Both capacity parsers share one check that turns a last block address and a
 * block length into a block count whose size in bytes fits a signed 64-bit number.
 */
#include "engine/endpoints/scsi/scsi_answers.h"

#include <limits>

#include "engine/endpoints/scsi/big_endian.h"

namespace varnel {

namespace {

// The text field of `width` bytes at `offset`, as far as the answer holds it.
std::string TextField(std::span<const std::uint8_t> answer, std::size_t offset, std::size_t width) {
    std::string text;
    // Stops at the end of the answer, so a field the disk cut short comes back partial or empty.
    for (std::size_t i = offset; i < offset + width && i < answer.size(); ++i) {
        // Some disks pad with NULs instead of spaces.
        const std::uint8_t c = answer[i] == 0 ? ' ' : answer[i];
        text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

std::optional<ScsiCapacity> Checked(std::uint64_t lastBlock, std::uint32_t blockLength) {
    constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // Comparing the last block against the largest size divided by the length keeps (lastBlock +
    // 1) × blockLength within int64 without multiplying. For example, with 512-byte blocks the
    // last block must stay below 2^54 − 1, so the byte count stays under 2^63.
    if (blockLength == 0 || lastBlock >= kLargest / blockLength) {
        return std::nullopt;
    }
    ScsiCapacity capacity;
    capacity.blockCount = lastBlock + 1;
    capacity.blockLength = blockLength;
    return capacity;
}

}  // namespace

InquiryAnswer ParseInquiry(std::span<const std::uint8_t> answer) {
    InquiryAnswer inquiry;
    if (!answer.empty()) {
        inquiry.peripheralQualifier = answer[0] >> 5;
        inquiry.deviceType = answer[0] & 0x1F;
    }
    inquiry.vendor = TextField(answer, 8, 8);
    inquiry.product = TextField(answer, 16, 16);
    inquiry.revision = TextField(answer, 32, 4);
    return inquiry;
}

std::optional<ScsiCapacity> ParseReadCapacity10(std::span<const std::uint8_t> answer) {
    if (answer.size() < 8) {
        return std::nullopt;
    }
    const std::uint64_t lastBlock = LoadBigEndian(&answer[0], 4);
    if (lastBlock == 0xFFFFFFFF) {
        return std::nullopt;
    }
    return Checked(lastBlock, static_cast<std::uint32_t>(LoadBigEndian(&answer[4], 4)));
}

std::optional<ScsiCapacity> ParseReadCapacity16(std::span<const std::uint8_t> answer) {
    if (answer.size() < 12) {
        return std::nullopt;
    }
    std::optional<ScsiCapacity> capacity = Checked(
        LoadBigEndian(&answer[0], 8), static_cast<std::uint32_t>(LoadBigEndian(&answer[8], 4)));
    // Byte 12 is read only when the disk sent it; otherwise the protection fields keep their
    // defaults of false and 0.
    if (capacity && answer.size() > 12) {
        capacity->protectionEnabled = (answer[12] & 0x01) != 0;
        capacity->protectionType = (answer[12] >> 1) & 0x07;
    }
    return capacity;
}

}  // namespace varnel
