/*
 * Maps the way a SCSI command ended to a condition, maps that condition to what a copy does, and
 * renders the ending as a sentence. Classify reads the status and, on CHECK CONDITION, decodes the
 * sense data and sorts it by sense key and additional sense code. ActionFor reduces the condition
 * to using the data, marking sectors unreadable or ending the copy. DescribeReply follows the same
 * status branches but gives text: the key name, the ASC meaning where the table has one, and the
 * raw sense numbers.
 */
#include "engine/endpoints/scsi/scsi_reply.h"

#include "engine/endpoints/scsi/sense_data.h"
#include "engine/format.h"

namespace varnel {

namespace {

constexpr std::uint8_t kAscUnrecoveredReadError = 0x11;
constexpr std::uint8_t kAscMediumNotPresent = 0x3A;

ScsiCondition ConditionOfSense(const SenseData& sense) {
    switch (sense.key) {
        // A recovered error means the command completed after the disk's own recovery, so the data
        // is used as if the status were GOOD.
        case SenseKey::kRecoveredError:
            return ScsiCondition::kGood;
        case SenseKey::kMediumError:
            return ScsiCondition::kMediumError;
        case SenseKey::kHardwareError:
            // A hardware error with ASC 11h is an unrecovered read, so it is handled like a medium
            // error: the transfer's blocks are read one by one instead of the copy ending.
            return sense.asc == kAscUnrecoveredReadError ? ScsiCondition::kMediumError
                                                         : ScsiCondition::kHardwareError;
        case SenseKey::kNotReady:
            // Only ASC 3Ah separates a missing medium from the other not-ready states, such as a
            // unit still becoming ready.
            return sense.asc == kAscMediumNotPresent ? ScsiCondition::kMediumNotPresent
                                                     : ScsiCondition::kNotReady;
        case SenseKey::kUnitAttention:
            return ScsiCondition::kUnitAttention;
        case SenseKey::kAbortedCommand:
            return ScsiCondition::kAbortedCommand;
        case SenseKey::kIllegalRequest:
            return ScsiCondition::kIllegalRequest;
        // Sense keys without a case here, such as data protect or blank check, fall into the
        // catch-all condition and so end the copy.
        default:
            return ScsiCondition::kOtherFailure;
    }
}

const char* KeyName(SenseKey key) {
    switch (key) {
        case SenseKey::kNoSense:
            return "No sense";
        case SenseKey::kRecoveredError:
            return "Recovered error";
        case SenseKey::kNotReady:
            return "Not ready";
        case SenseKey::kMediumError:
            return "Medium error";
        case SenseKey::kHardwareError:
            return "Hardware error";
        case SenseKey::kIllegalRequest:
            return "Illegal request";
        case SenseKey::kUnitAttention:
            return "Unit attention";
        case SenseKey::kDataProtect:
            return "Data protect";
        case SenseKey::kBlankCheck:
            return "Blank check";
        case SenseKey::kVendorSpecific:
            return "Vendor specific";
        case SenseKey::kCopyAborted:
            return "Copy aborted";
        case SenseKey::kAbortedCommand:
            return "Aborted command";
        case SenseKey::kVolumeOverflow:
            return "Volume overflow";
        case SenseKey::kMiscompare:
            return "Miscompare";
    }
    // Reached for a key value that none of the cases names.
    return "Error";
}

// The meaning of the additional sense code and its qualifier, for the codes a disk that is
// read is likely to give; empty for the rest.
const char* AdditionalSenseText(std::uint8_t asc, std::uint8_t ascq) {
    struct Entry {
        std::uint8_t asc;
        int ascq;  // -1: any qualifier
        const char* text;
    };
    // Entries are searched in order, so for ASC 04h and 10h the specific qualifiers come before
    // the wildcard. For example, ASC 10h with qualifier 01h yields the guard message, while
    // qualifier 00h yields the generic ID CRC one.
    static constexpr Entry kEntries[] = {
        {0x04, 0x01, "logical unit is in process of becoming ready"},
        {0x04, 0x02, "initializing command required"},
        {0x04, 0x03, "manual intervention required"},
        {0x04, -1, "logical unit not ready"},
        {0x08, -1, "logical unit communication failure"},
        {0x10, 0x01, "logical block guard check failed"},
        {0x10, 0x02, "logical block application tag check failed"},
        {0x10, 0x03, "logical block reference tag check failed"},
        {0x10, -1, "ID CRC or ECC error"},
        {0x11, -1, "unrecovered read error"},
        {0x14, -1, "recorded entity not found"},
        {0x15, -1, "positioning error"},
        {0x20, -1, "invalid command operation code"},
        {0x21, -1, "logical block address out of range"},
        {0x24, -1, "invalid field in CDB"},
        {0x25, -1, "logical unit not supported"},
        {0x28, -1, "medium may have changed"},
        {0x29, -1, "power on, reset, or bus device reset occurred"},
        {0x31, -1, "medium format corrupted"},
        {0x3A, -1, "medium not present"},
        {0x3E, -1, "logical unit failure"},
        {0x44, -1, "internal target failure"},
    };
    for (const Entry& entry : kEntries) {
        if (entry.asc == asc && (entry.ascq < 0 || entry.ascq == ascq)) {
            return entry.text;
        }
    }
    return "";
}

std::string DescribeSense(const SenseData& sense) {
    // With an ASC the table has no entry for, such as 5Dh, the text is only the key name followed
    // by the three numbers in parentheses.
    std::string text = KeyName(sense.key);
    const std::string meaning = AdditionalSenseText(sense.asc, sense.ascq);
    if (!meaning.empty()) {
        text += ": " + meaning;
    }
    return text +
           Format(" (sense %X/%02X/%02X)", static_cast<unsigned>(sense.key), sense.asc, sense.ascq);
}

}  // namespace

ScsiCondition Classify(const ScsiReply& reply) {
    // A reply that never got a status is classified before the status byte is consulted, since
    // that byte then holds no answer from the disk.
    if (!reply.delivered) {
        return ScsiCondition::kTransportFailure;
    }
    switch (reply.status) {
        case kStatusGood:
            return ScsiCondition::kGood;
        case kStatusCheckCondition: {
            const SenseData sense = DecodeSense(reply.sense);
            // CHECK CONDITION without decodable sense data cannot be told apart further and counts
            // as another failure.
            return sense.present ? ConditionOfSense(sense) : ScsiCondition::kOtherFailure;
        }
        case kStatusBusy:
        // Reservation conflict is grouped with busy here, though DescribeReply gives it its own
        // sentence.
        case kStatusReservationConflict:
        case kStatusTaskSetFull:
            return ScsiCondition::kBusy;
        case kStatusTaskAborted:
            return ScsiCondition::kAbortedCommand;
        default:
            return ScsiCondition::kOtherFailure;
    }
}

CopyAction ActionFor(ScsiCondition condition) {
    switch (condition) {
        case ScsiCondition::kGood:
            return CopyAction::kUseData;
        case ScsiCondition::kMediumError:
            return CopyAction::kMarkUnreadable;
        // Every other condition, busy and unit attention among them, ends the copy; only medium
        // errors lead to reading block by block.
        default:
            return CopyAction::kEndCopy;
    }
}

std::string DescribeReply(const ScsiReply& reply) {
    if (!reply.delivered) {
        return "The command did not reach the disk, or its answer was lost on the way";
    }
    switch (reply.status) {
        case kStatusGood:
            return "The command completed";
        case kStatusCheckCondition: {
            const SenseData sense = DecodeSense(reply.sense);
            return sense.present ? DescribeSense(sense)
                                 : "The disk reported an error without saying which";
        }
        case kStatusBusy:
        case kStatusTaskSetFull:
            // Busy and task set full share one sentence, which tells them apart by printing the
            // status byte.
            return Format("The disk is busy (status %02Xh)", reply.status);
        case kStatusReservationConflict:
            return "The disk is reserved by another computer (status 18h)";
        case kStatusTaskAborted:
            return "The disk aborted the command (status 40h)";
        default:
            return Format("The disk ended the command with status %02Xh", reply.status);
    }
}

}  // namespace varnel
