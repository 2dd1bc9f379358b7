// Sense data: what a disk says about a command that ended with CHECK CONDITION, in the fixed
// (70h, 71h) or the descriptor (72h, 73h) format.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace varnel {

enum class SenseKey : std::uint8_t {
    kNoSense = 0x0,
    kRecoveredError = 0x1,
    kNotReady = 0x2,
    kMediumError = 0x3,
    kHardwareError = 0x4,
    kIllegalRequest = 0x5,
    kUnitAttention = 0x6,
    kDataProtect = 0x7,
    kBlankCheck = 0x8,
    kVendorSpecific = 0x9,
    kCopyAborted = 0xA,
    kAbortedCommand = 0xB,
    kVolumeOverflow = 0xD,
    kMiscompare = 0xE,
};

struct SenseData {
    bool present = false;   // the buffer holds sense data in a format known here
    bool deferred = false;  // 71h, 73h: about an earlier command, not the one that got it
    SenseKey key = SenseKey::kNoSense;
    std::uint8_t asc = 0;   // additional sense code
    std::uint8_t ascq = 0;  // its qualifier
    // The information field (for a read: the first block that failed), where the disk marked
    // it valid.
    std::optional<std::uint64_t> information;

    // The block at which the command failed: the information field of current sense data.
    std::optional<std::uint64_t> FailingBlock() const {
        return deferred ? std::nullopt : information;
    }
};

// Decodes the sense bytes a command returned; fields past the end of the buffer, or past the
// length the data gives itself, count as absent (0). present is false for an empty buffer and
// for response codes of other formats.
SenseData DecodeSense(std::span<const std::uint8_t> sense);

}  // namespace varnel
