// What a command's end means for the copy, and the text that says so.
#include "engine/endpoints/scsi/scsi_reply.h"

#include <gtest/gtest.h>

#include "bytes.h"

using namespace varnel;

namespace {

// Current fixed-format sense data with this key, ASC and ASCQ.
Bytes Fixed(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq) {
    // 18 bytes: response code 0x70 (current, fixed), key in byte 2, additional length 0x0A in byte
    // 7, ASC in byte 12, ASCQ in byte 13.
    return {0x70, 0, key, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, asc, ascq, 0, 0, 0, 0};
}

// The same in the descriptor format.
Bytes Descriptor(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq) {
    // Code 0x72 with key, ASC and ASCQ in bytes 1–3. The additional length of 0 means no
    // descriptors follow.
    return {0x72, key, asc, ascq, 0, 0, 0, 0};
}

// The cases expect the following. Good status uses the data even with stale sense. A recovered
// error counts as good. Every medium error, whatever its ASC, marks sectors unreadable. A hardware
// error with ASC 11h is treated as a medium error, while other hardware errors end the copy. Every
// condition other than good and medium error ends the copy. An undelivered reply is a transport
// failure, whatever its status.
TEST(ScsiReply, ConditionActionAndText) {
    constexpr std::uint8_t kCheck = kStatusCheckCondition;
    const struct {
        const char* name;
        bool delivered;
        std::uint8_t status;
        Bytes sense;
        ScsiCondition condition;
        CopyAction action;
        const char* text;
    } cases[] = {
        {"good", true, kStatusGood, Bytes(), ScsiCondition::kGood, CopyAction::kUseData,
         "The command completed"},
        {"good with stale sense", true, kStatusGood, Fixed(3, 0x11, 0), ScsiCondition::kGood,
         CopyAction::kUseData, "The command completed"},
        {"recovered error", true, kCheck, Fixed(1, 0x17, 0x01), ScsiCondition::kGood,
         CopyAction::kUseData, "Recovered error (sense 1/17/01)"},
        {"unrecovered read error", true, kCheck, Fixed(3, 0x11, 0x00), ScsiCondition::kMediumError,
         CopyAction::kMarkUnreadable, "Medium error: unrecovered read error (sense 3/11/00)"},
        {"medium error, descriptor format", true, kCheck, Descriptor(3, 0x11, 0x04),
         ScsiCondition::kMediumError, CopyAction::kMarkUnreadable,
         "Medium error: unrecovered read error (sense 3/11/04)"},
        {"medium error of another code", true, kCheck, Fixed(3, 0x31, 0x00),
         ScsiCondition::kMediumError, CopyAction::kMarkUnreadable,
         "Medium error: medium format corrupted (sense 3/31/00)"},
        {"hardware read fault", true, kCheck, Fixed(4, 0x11, 0x00), ScsiCondition::kMediumError,
         CopyAction::kMarkUnreadable, "Hardware error: unrecovered read error (sense 4/11/00)"},
        {"hardware failure", true, kCheck, Fixed(4, 0x44, 0x00), ScsiCondition::kHardwareError,
         CopyAction::kEndCopy, "Hardware error: internal target failure (sense 4/44/00)"},
        {"medium not present", true, kCheck, Fixed(2, 0x3A, 0x00), ScsiCondition::kMediumNotPresent,
         CopyAction::kEndCopy, "Not ready: medium not present (sense 2/3A/00)"},
        {"becoming ready", true, kCheck, Descriptor(2, 0x04, 0x01), ScsiCondition::kNotReady,
         CopyAction::kEndCopy,
         "Not ready: logical unit is in process of becoming ready (sense 2/04/01)"},
        {"reset", true, kCheck, Fixed(6, 0x29, 0x00), ScsiCondition::kUnitAttention,
         CopyAction::kEndCopy,
         "Unit attention: power on, reset, or bus device reset occurred (sense 6/29/00)"},
        {"medium changed", true, kCheck, Fixed(6, 0x28, 0x00), ScsiCondition::kUnitAttention,
         CopyAction::kEndCopy, "Unit attention: medium may have changed (sense 6/28/00)"},
        {"aborted command", true, kCheck, Fixed(0x0B, 0x47, 0x03), ScsiCondition::kAbortedCommand,
         CopyAction::kEndCopy, "Aborted command (sense B/47/03)"},
        {"unknown command", true, kCheck, Fixed(5, 0x20, 0x00), ScsiCondition::kIllegalRequest,
         CopyAction::kEndCopy, "Illegal request: invalid command operation code (sense 5/20/00)"},
        {"block out of range", true, kCheck, Descriptor(5, 0x21, 0x00),
         ScsiCondition::kIllegalRequest, CopyAction::kEndCopy,
         "Illegal request: logical block address out of range (sense 5/21/00)"},
        {"data protect", true, kCheck, Fixed(7, 0x27, 0x00), ScsiCondition::kOtherFailure,
         CopyAction::kEndCopy, "Data protect (sense 7/27/00)"},
        {"no sense key", true, kCheck, Fixed(0, 0x00, 0x00), ScsiCondition::kOtherFailure,
         CopyAction::kEndCopy, "No sense (sense 0/00/00)"},
        {"check condition without sense", true, kCheck, Bytes(), ScsiCondition::kOtherFailure,
         CopyAction::kEndCopy, "The disk reported an error without saying which"},
        {"busy", true, kStatusBusy, Bytes(), ScsiCondition::kBusy, CopyAction::kEndCopy,
         "The disk is busy (status 08h)"},
        {"task set full", true, kStatusTaskSetFull, Bytes(), ScsiCondition::kBusy,
         CopyAction::kEndCopy, "The disk is busy (status 28h)"},
        {"reservation conflict", true, kStatusReservationConflict, Bytes(), ScsiCondition::kBusy,
         CopyAction::kEndCopy, "The disk is reserved by another computer (status 18h)"},
        {"task aborted", true, kStatusTaskAborted, Bytes(), ScsiCondition::kAbortedCommand,
         CopyAction::kEndCopy, "The disk aborted the command (status 40h)"},
        {"unknown status", true, 0x30, Bytes(), ScsiCondition::kOtherFailure, CopyAction::kEndCopy,
         "The disk ended the command with status 30h"},
        {"transport failure", false, kStatusGood, Bytes(), ScsiCondition::kTransportFailure,
         CopyAction::kEndCopy,
         "The command did not reach the disk, or its answer was lost on the way"},
    };
    for (const auto& c : cases) {
        // Classify runs on the reply, and ActionFor maps that condition to a copy action.
        const ScsiReply reply{c.delivered, c.status, c.sense};
        EXPECT_EQ(Classify(reply), c.condition) << c.name;
        EXPECT_EQ(ActionFor(Classify(reply)), c.action) << c.name;
        EXPECT_EQ(DescribeReply(reply), c.text) << c.name;
    }
}

}  // namespace
