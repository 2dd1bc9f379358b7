// How a command ended, what that means for a copy, and the text that says so.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace varnel {

// The SCSI status bytes the copy tells apart.
inline constexpr std::uint8_t kStatusGood = 0x00;
inline constexpr std::uint8_t kStatusCheckCondition = 0x02;
inline constexpr std::uint8_t kStatusBusy = 0x08;
inline constexpr std::uint8_t kStatusReservationConflict = 0x18;
inline constexpr std::uint8_t kStatusTaskSetFull = 0x28;
inline constexpr std::uint8_t kStatusTaskAborted = 0x40;

// One command's end as the pass-through call reports it.
struct ScsiReply {
    // False when the command got no SCSI status at all: the adapter, the connection or a
    // driver failed it on the way (a host or driver status, a failed call).
    bool delivered = true;
    std::uint8_t status = kStatusGood;
    std::span<const std::uint8_t> sense;  // the sense bytes returned with CHECK CONDITION
};

enum class ScsiCondition {
    kGood,         // GOOD, or a recovered error: the data is good
    kMediumError,  // the blocks cannot be read: a medium error, or a hardware read fault
    kNotReady,     // other than a missing medium
    kMediumNotPresent,
    kUnitAttention,  // a reset or a medium change: the disk may no longer be the one measured
    kAbortedCommand,
    kIllegalRequest,  // the disk does not know the command or a field of it
    kHardwareError,   // other than a read fault
    kBusy,            // BUSY, TASK SET FULL, RESERVATION CONFLICT
    kTransportFailure,
    kOtherFailure,  // any other status or sense key, or CHECK CONDITION without sense data
};

ScsiCondition Classify(const ScsiReply& reply);

// What a copy does with a read that ended so.
enum class CopyAction {
    kUseData,         // the transfer holds the blocks
    kMarkUnreadable,  // bad sectors: read the transfer's blocks one by one, zero those that fail
    kEndCopy,         // the disk cannot be read on: end the copy as when the source vanishes
};

CopyAction ActionFor(ScsiCondition condition);

// A short sentence about the reply for the system's messages, for example "Medium error:
// unrecovered read error (sense 3/11/00)" or "Not ready: medium not present (sense 2/3A/00)".
std::string DescribeReply(const ScsiReply& reply);

}  // namespace varnel
