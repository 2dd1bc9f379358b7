/*
 * Answers SCSI command descriptor blocks against a file of fixed-size blocks, for the pass-through
 * emulation. Run dispatches on the opcode: INQUIRY is answered even without a medium, and reads
 * are logged and may mark the medium gone. Every other command fails with not-ready once the
 * medium is gone. Errors come back as CHECK CONDITION with fixed-format sense data. Successful
 * data is copied into the request's buffer, bounded by the answer, the allocation length and the
 * buffer size.
 */
#include "support/scsi_disk_commands.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>

namespace varnel {
namespace {

using win::backend::ScsiCompletion;

constexpr win::BYTE kTestUnitReady = 0x00;
constexpr win::BYTE kInquiry = 0x12;
constexpr win::BYTE kReadCapacity10 = 0x25;
constexpr win::BYTE kRead10 = 0x28;
constexpr win::BYTE kRead16 = 0x88;
constexpr win::BYTE kServiceActionIn16 = 0x9E;
constexpr win::BYTE kReadCapacity16Action = 0x10;

// Sense keys and additional sense codes.
constexpr win::BYTE kNotReady = 0x02;
constexpr win::BYTE kMediumError = 0x03;
constexpr win::BYTE kIllegalRequest = 0x05;
constexpr win::BYTE kUnrecoveredReadError = 0x11;
constexpr win::BYTE kInvalidOperationCode = 0x20;
constexpr win::BYTE kLbaOutOfRange = 0x21;
constexpr win::BYTE kInvalidFieldInCdb = 0x24;
constexpr win::BYTE kMediumNotPresent = 0x3A;

// Reads `count` bytes most significant first; e.g. bytes 00 01 00 give 256.
std::uint64_t BigEndian(const win::BYTE* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

void PutBigEndian(win::BYTE* bytes, int count, std::uint64_t value) {
    for (int i = count; i-- > 0;) {
        bytes[i] = static_cast<win::BYTE>(value);
        value >>= 8;
    }
}

// CHECK CONDITION with fixed-format sense data; `information` (a block) marked valid when
// given.
ScsiCompletion CheckCondition(win::BYTE key, win::BYTE asc, win::BYTE* sense,
                              win::DWORD senseCapacity, win::DWORD transferred = 0,
                              std::optional<std::uint64_t> information = std::nullopt) {
    std::array<win::BYTE, 18> data{};
    // 0x70 is the current-error fixed format, and setting its top bit marks the information field
    // valid.
    data[0] = information ? 0xF0 : 0x70;
    data[2] = key;
    PutBigEndian(&data[3], 4, information.value_or(0));
    data[7] = 10;  // the bytes that follow
    data[12] = asc;
    // Sense is cut to the caller's capacity, and the returned count says how much was written.
    const auto bytes = std::min<win::DWORD>(senseCapacity, data.size());
    if (bytes > 0) {
        std::memcpy(sense, data.data(), bytes);
    }
    return {win::ERROR_SUCCESS, win::SCSISTAT_CHECK_CONDITION, transferred, bytes};
}

// GOOD, with `answer` (of which the command allows `allocation` bytes) in the data buffer.
ScsiCompletion Answer(const layer::ScsiPassThroughDirect& request, const win::BYTE* answer,
                      std::size_t size, std::uint64_t allocation) {
    // E.g. an INQUIRY with allocation length 5 into a 512-byte buffer copies 5 of the 36 bytes.
    const auto bytes = static_cast<win::DWORD>(
        std::min<std::uint64_t>({size, allocation, request.dataTransferLength}));
    if (bytes > 0) {
        std::memcpy(request.dataBuffer, answer, bytes);
    }
    return {win::ERROR_SUCCESS, win::SCSISTAT_GOOD, bytes, 0};
}

}  // namespace

ScsiDiskCommands::ScsiDiskCommands(const std::string& file, ScsiDiskOptions options)
    : options_(std::move(options)), file_(file, std::ios::binary) {
    std::error_code error;
    // Trailing bytes that do not fill a block are not counted; e.g. 10000 bytes of 4096-byte
    // blocks gives 2 blocks.
    blockCount_ = std::filesystem::file_size(file, error) / options_.blockBytes;
}

win::BOOL ScsiDiskCommands::Limits(layer::StorageAdapterLimits* limits) {
    *limits = {options_.maximumTransferLength, options_.maximumTransferLength / 4096 + 1,
               options_.alignmentMask};
    return win::TRUE;
}

bool ScsiDiskCommands::Gone() {
    std::lock_guard lock(mutex_);
    return gone_;
}

std::vector<ScsiRead> ScsiDiskCommands::Reads() {
    std::lock_guard lock(mutex_);
    return reads_;
}

ScsiCompletion ScsiDiskCommands::Run(const layer::ScsiPassThroughDirect& request, win::BYTE* sense,
                                     win::DWORD senseCapacity) {
    const win::BYTE* cdb = request.cdb.data();
    // READ(10) has a 4-byte block address at byte 2 and a 2-byte count at byte 7; READ(16) has an
    // 8-byte address at byte 2 and a 4-byte count at byte 10.
    if (cdb[0] == kRead10 || cdb[0] == kRead16) {
        const bool sixteen = cdb[0] == kRead16;
        return Read(
            request, BigEndian(cdb + 2, sixteen ? 8 : 4),
            static_cast<std::uint32_t>(BigEndian(cdb + (sixteen ? 10 : 7), sixteen ? 4 : 2)), sense,
            senseCapacity);
    }
    if (cdb[0] == kInquiry) {        // answered with or without a medium
        // The EVPD bit asks for vital product data pages, which this disk refuses as an invalid
        // field.
        if ((cdb[1] & 0x01) != 0) {  // vital product data: none here
            return CheckCondition(kIllegalRequest, kInvalidFieldInCdb, sense, senseCapacity);
        }
        std::array<win::BYTE, 36> data{};
        data[2] = 0x06;  // SPC-4
        data[3] = 0x02;
        // The additional length counts the bytes after byte 4: 36 - 5 = 31.
        data[4] = static_cast<win::BYTE>(data.size() - 5);
        std::memcpy(&data[8], "VARNEL  SCSI STAND-IN   0001", 28);
        return Answer(request, data.data(), data.size(), BigEndian(cdb + 3, 2));
    }
    if (Gone()) {
        return CheckCondition(kNotReady, kMediumNotPresent, sense, senseCapacity);
    }
    // READ CAPACITY reports the last block's address, not the block count; an empty file reports
    // 0, the same as a one-block file.
    const std::uint64_t lastBlock = blockCount_ == 0 ? 0 : blockCount_ - 1;
    switch (cdb[0]) {
        case kTestUnitReady:
            return {win::ERROR_SUCCESS, win::SCSISTAT_GOOD, 0, 0};
        case kReadCapacity10: {
            std::array<win::BYTE, 8> data{};
            // READ CAPACITY(10) saturates at 0xFFFFFFFF when the last block does not fit in 4
            // bytes.
            PutBigEndian(&data[0], 4, std::min<std::uint64_t>(lastBlock, 0xFFFFFFFFu));
            PutBigEndian(&data[4], 4, options_.blockBytes);
            return Answer(request, data.data(), data.size(), data.size());
        }
        case kServiceActionIn16:
            // Only the READ CAPACITY(16) service action is served, and only when the options do
            // not refuse it; anything else falls through to invalid opcode.
            if ((cdb[1] & 0x1F) == kReadCapacity16Action && !options_.refuseReadCapacity16) {
                std::array<win::BYTE, 32> data{};
                PutBigEndian(&data[0], 8, lastBlock);
                PutBigEndian(&data[8], 4, options_.blockBytes);
                return Answer(request, data.data(), data.size(), BigEndian(cdb + 10, 4));
            }
            [[fallthrough]];
        default:
            return CheckCondition(kIllegalRequest, kInvalidOperationCode, sense, senseCapacity);
    }
}

ScsiCompletion ScsiDiskCommands::Read(const layer::ScsiPassThroughDirect& request,
                                      std::uint64_t block, std::uint32_t blocks, win::BYTE* sense,
                                      win::DWORD senseCapacity) {
    // Every read is logged, even one that then fails, under the same lock that guards gone_.
    std::lock_guard lock(mutex_);
    reads_.push_back({block, blocks});
    const std::uint64_t end = block + blocks;
    // The medium vanishes once a read reaches past goneAtBlock; e.g. goneAtBlock 100 with a read
    // of blocks 96 to 103 (end 104) sets it, and that read itself fails.
    if (options_.goneAtBlock && end > *options_.goneAtBlock) {
        gone_ = true;
    }
    if (gone_) {
        return CheckCondition(kNotReady, kMediumNotPresent, sense, senseCapacity);
    }
    // The check end < block catches a sum that wrapped around from a huge block address.
    if (end > blockCount_ || end < block) {
        return CheckCondition(kIllegalRequest, kLbaOutOfRange, sense, senseCapacity);
    }
    if (request.dataIn != win::SCSI_IOCTL_DATA_IN ||
        std::uint64_t{blocks} * options_.blockBytes > request.dataTransferLength) {
        return CheckCondition(kIllegalRequest, kInvalidFieldInCdb, sense, senseCapacity);
    }
    // The lowest listed bad block inside the range ends the readable part; e.g. reading blocks 10
    // to 19 with bad blocks 15 and 12 copies blocks 10 and 11.
    std::uint64_t good = end;  // the first block that cannot be read, or the end
    for (const std::uint64_t bad : options_.mediumErrors) {
        if (bad >= block && bad < good) {
            good = bad;
        }
    }
    const auto bytes = static_cast<win::DWORD>((good - block) * options_.blockBytes);
    // Clears any end-of-file or fail state left by an earlier read, so the seek and read can work.
    file_.clear();
    file_.seekg(static_cast<std::streamoff>(block * options_.blockBytes));
    file_.read(static_cast<char*>(request.dataBuffer), bytes);
    if (good < end) {
        // The partial data counts as transferred, and the sense information points at the first
        // bad block.
        return CheckCondition(kMediumError, kUnrecoveredReadError, sense, senseCapacity, bytes,
                              good);
    }
    return {win::ERROR_SUCCESS, win::SCSISTAT_GOOD, bytes, 0};
}

}  // namespace varnel
