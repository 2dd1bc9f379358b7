/*
 * Builds SCSI command descriptor blocks by filling a zeroed 16-byte array with an operation code,
 * a length and big-endian fields at their standard offsets.
 */
#include "engine/endpoints/scsi/scsi_commands.h"

#include "engine/endpoints/scsi/big_endian.h"

namespace varnel {

namespace {

constexpr std::uint8_t kInquiry = 0x12;
constexpr std::uint8_t kReadCapacity10 = 0x25;
constexpr std::uint8_t kRead10 = 0x28;
constexpr std::uint8_t kRead16 = 0x88;
constexpr std::uint8_t kServiceActionIn16 = 0x9E;
constexpr std::uint8_t kReadCapacity16ServiceAction = 0x10;

// Every byte not set afterwards stays 0, and that is how the flags the header calls 0 come about.
ScsiCommand Blank(std::uint8_t operationCode, std::uint8_t length) {
    ScsiCommand command;
    command.bytes[0] = operationCode;
    command.length = length;
    return command;
}

}  // namespace

ScsiCommand InquiryCommand(std::uint16_t allocationLength) {
    ScsiCommand command = Blank(kInquiry, 6);
    StoreBigEndian(&command.bytes[3], 2, allocationLength);
    return command;
}

ScsiCommand ReadCapacity10Command() {
    return Blank(kReadCapacity10, 10);
}

ScsiCommand ReadCapacity16Command(std::uint32_t allocationLength) {
    ScsiCommand command = Blank(kServiceActionIn16, 16);
    // READ CAPACITY(16) has no operation code of its own: it is service action 10h of SERVICE
    // ACTION IN(16), set in byte 1.
    command.bytes[1] = kReadCapacity16ServiceAction;
    StoreBigEndian(&command.bytes[10], 4, allocationLength);
    return command;
}

ScsiCommand Read10Command(std::uint32_t lba, std::uint16_t blocks) {
    ScsiCommand command = Blank(kRead10, 10);
    StoreBigEndian(&command.bytes[2], 4, lba);
    StoreBigEndian(&command.bytes[7], 2, blocks);
    return command;
}

// The LBA takes bytes 2 to 9 and the block count bytes 10 to 13; byte 15, the control byte, stays
// 0.
ScsiCommand Read16Command(std::uint64_t lba, std::uint32_t blocks) {
    ScsiCommand command = Blank(kRead16, 16);
    StoreBigEndian(&command.bytes[2], 8, lba);
    StoreBigEndian(&command.bytes[10], 4, blocks);
    return command;
}

}  // namespace varnel
