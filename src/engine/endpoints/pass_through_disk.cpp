/*
 * Reads a disk by sending SCSI commands through IOCTL_SCSI_PASS_THROUGH_DIRECT. ProbePassThrough
 * learns the block count and length (READ CAPACITY 16, then 10) and the adapter's transfer and
 * alignment limits. PassThroughStream turns each Read into READ(16) commands of at most
 * BlocksPerCommand blocks. They go straight into the caller's buffer when the read is whole,
 * aligned blocks, and through an aligned bounce buffer otherwise. Writes are refused. A SCSI-level
 * failure keeps a system code in lastError_ and the reply's description in lastText_.
 */
#include "engine/endpoints/pass_through_disk.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <span>

#include "engine/endpoints/scsi/scsi_commands.h"
#include "engine/endpoints/scsi/scsi_reply.h"
#include "engine/errors.h"

namespace varnel {

using namespace win;

namespace {

// Seconds a command may take: a failing disk retries a block for long before it gives up.
constexpr DWORD kCommandSeconds = 60;
// The most one command moves when the adapter does not say, and the most this stream asks.
constexpr std::uint32_t kLargestTransfer = 1 << 20;
// Bounce and capacity buffers start on this boundary.
constexpr std::size_t kBufferAlignment = 4096;

// One command's outcome: the SCSI reply, or the call's own failure.
struct Sent {
    // called is false when DeviceIoControl itself failed; then only callError means anything.
    bool called = false;
    DWORD callError = ERROR_SUCCESS;
    std::uint8_t status = 0;
    std::array<std::uint8_t, layer::kPassThroughSenseBytes> sense{};
    std::size_t senseLength = 0;

    ScsiReply Reply() const {
        return {called, status, std::span<const std::uint8_t>(sense.data(), senseLength)};
    }
};

Sent Send(HANDLE device, const ScsiCommand& command, std::uint8_t* data, std::uint32_t length) {
    // Command block, fields and sense area share one buffer, used for both input and output, with
    // the sense bytes at kPassThroughSenseOffset.
    std::array<std::uint8_t, layer::kPassThroughBufferSize> buffer{};
    layer::ScsiPassThroughDirect fields;
    fields.cdbLength = command.length;
    fields.senseInfoLength = static_cast<BYTE>(layer::kPassThroughSenseBytes);
    // A command without data declares no direction.
    fields.dataIn = length > 0 ? SCSI_IOCTL_DATA_IN : SCSI_IOCTL_DATA_UNSPECIFIED;
    fields.dataTransferLength = length;
    fields.timeOutValue = kCommandSeconds;
    fields.dataBuffer = data;
    fields.senseInfoOffset = layer::kPassThroughSenseOffset;
    std::copy(command.bytes.begin(), command.bytes.end(), fields.cdb.begin());
    layer::PutScsiPassThroughDirect(buffer.data(), fields);
    DWORD returned = 0;
    Sent sent;
    if (!DeviceIoControl(device, IOCTL_SCSI_PASS_THROUGH_DIRECT, buffer.data(),
                         static_cast<DWORD>(buffer.size()), buffer.data(),
                         static_cast<DWORD>(buffer.size()), &returned, nullptr)) {
        sent.callError = GetLastError();
        return sent;
    }
    const layer::ScsiPassThroughDirect answered = layer::GetScsiPassThroughDirect(buffer.data());
    sent.called = true;
    sent.status = answered.scsiStatus;
    // The reported sense length is clamped, so the copy never runs past the sense array.
    sent.senseLength = std::min<std::size_t>(answered.senseInfoLength, sent.sense.size());
    std::memcpy(sent.sense.data(), buffer.data() + layer::kPassThroughSenseOffset,
                sent.senseLength);
    return sent;
}

layer::StorageAdapterLimits AdapterLimits(HANDLE device) {
    std::array<std::uint8_t, STORAGE_PROPERTY_QUERY_SIZE> query{};
    layer::PutStoragePropertyQuery(query.data(), StorageAdapterProperty);
    std::array<std::uint8_t, STORAGE_ADAPTER_DESCRIPTOR_SIZE> answer{};
    DWORD returned = 0;
    if (!DeviceIoControl(device, IOCTL_STORAGE_QUERY_PROPERTY, query.data(),
                         static_cast<DWORD>(query.size()), answer.data(),
                         static_cast<DWORD>(answer.size()), &returned, nullptr) ||
        returned < 20) {
        return {};
    }
    return layer::GetStorageAdapterLimits(answer.data());
}

// READ CAPACITY(16), or (10) where the disk does not know (16). The answer goes to a buffer
// aligned as any adapter wants its data buffers.
std::optional<ScsiCapacity> ReadCapacity(HANDLE device) {
    // One buffer serves both commands; the (10) answer is the shorter.
    AlignedBuffer answer(kReadCapacity16AnswerBytes, kBufferAlignment);
    const Sent sixteen =
        Send(device, ReadCapacity16Command(), answer.Data(), kReadCapacity16AnswerBytes);
    if (sixteen.called && Classify(sixteen.Reply()) == ScsiCondition::kGood) {
        return ParseReadCapacity16({answer.Data(), kReadCapacity16AnswerBytes});
    }
    // Only an illegal-request reply, meaning (16) is not known, leads to trying (10). Any other
    // failure gives nothing.
    if (!sixteen.called || Classify(sixteen.Reply()) != ScsiCondition::kIllegalRequest) {
        return std::nullopt;
    }
    const Sent ten =
        Send(device, ReadCapacity10Command(), answer.Data(), kReadCapacity10AnswerBytes);
    if (!ten.called || Classify(ten.Reply()) != ScsiCondition::kGood) {
        return std::nullopt;
    }
    return ParseReadCapacity10({answer.Data(), kReadCapacity10AnswerBytes});
}

// The most blocks one command reads: as many as the adapter takes, in steps that keep the next
// command's place in a buffer on the adapter's alignment, so that a long read of whole blocks
// goes straight into the caller's buffer.
std::uint32_t BlocksPerCommand(const PassThroughFacts& facts) {
    // Example: block 520, adapter alignment 4096 (mask 4095), transfer 1 MiB. Then most =
    // 1048576/520 = 2016, gcd(520,4096) = 8 and step = 512, so 1536 blocks (798720 bytes, 195 ×
    // 4096) are read per command.
    const std::uint32_t length = facts.capacity.blockLength;
    const std::uint32_t transfer =
        std::min(facts.limits.maximumTransferLength != 0 ? facts.limits.maximumTransferLength
                                                         : kLargestTransfer,
                 kLargestTransfer);
    // At least one block per command, even when a block is larger than the transfer limit.
    const std::uint32_t most = std::max<std::uint32_t>(1, transfer / length);
    const std::uint32_t unit = facts.limits.alignmentMask + 1;
    const std::uint32_t step = unit / std::gcd(length, unit);
    // When fewer than one step fits, the unaligned count is used as is.
    return most >= step ? most / step * step : most;
}

}  // namespace

// The adapter limits never fail (defaults stand in), so the probe fails only on capacity.
std::optional<PassThroughFacts> ProbePassThrough(TFileStream& device) {
    const std::optional<ScsiCapacity> capacity = ReadCapacity(device.Handle());
    if (!capacity) {
        return std::nullopt;
    }
    return PassThroughFacts{*capacity, AdapterLimits(device.Handle())};
}

// Only a refused open is turned into nothing; other exceptions pass. The device closes on return.
std::optional<PassThroughFacts> AskPastTheDriver(const std::string& openPath) {
    try {
        TFileStream device(openPath, fmOpenReadWriteShared);
        return ProbePassThrough(device);
    } catch (const EFOpenError&) {
        return std::nullopt;
    }
}

// A block that is a multiple of 512 reports 512 (4096 gives 512); any other reports itself (520
// gives 520).
std::int32_t PassThroughSectorSize(std::uint32_t blockLength) {
    return blockLength % 512 == 0 ? 512 : static_cast<std::int32_t>(blockLength);
}

// bounce_ is sized from blocksPerCommand_, so it relies on that member being initialized first.
PassThroughStream::PassThroughStream(TFileStream device, const PassThroughFacts& facts)
    : device_(std::move(device)),
      blockLength_(facts.capacity.blockLength),
      sizeBytes_(facts.capacity.SizeBytes()),
      blocksPerCommand_(BlocksPerCommand(facts)),
      alignmentMask_(facts.limits.alignmentMask),
      bounce_(static_cast<std::size_t>(blocksPerCommand_) * blockLength_, kBufferAlignment) {}

std::int32_t PassThroughStream::Read(void* buffer, std::int32_t count) {
    lastError_ = ERROR_SUCCESS;
    lastText_.clear();
    // The end is clamped to the disk's size. A read at or past the end returns 0 with
    // ERROR_SUCCESS, the end-of-data sign, and a negative count moves nothing.
    const std::int64_t end = std::min<std::int64_t>(position_ + std::max(count, 0), sizeBytes_);
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::int64_t at = position_;
    while (at < end) {
        const std::uint64_t lba = static_cast<std::uint64_t>(at) / blockLength_;
        const std::int64_t within = at - static_cast<std::int64_t>(lba) * blockLength_;
        const std::int64_t wholeBlocks = (end - at) / blockLength_;
        if (within == 0 && wholeBlocks > 0 && Aligned(out)) {
            // Whole blocks straight into the caller's buffer.
            const auto blocks = static_cast<std::uint64_t>(wholeBlocks);
            if (!ReadBlocks(lba, blocks, out)) {
                // A failure returns 0 even after some bytes were copied, and position_ stays
                // unchanged.
                return 0;
            }
            const std::int64_t moved = static_cast<std::int64_t>(blocks) * blockLength_;
            out += moved;
            at += moved;
            continue;
        }
        // A part of a block, or a buffer the adapter cannot take: through the stream's own.
        const std::uint64_t blocks = std::min<std::uint64_t>(
            blocksPerCommand_,
            (static_cast<std::uint64_t>(end - at + within) + blockLength_ - 1) / blockLength_);
        if (!ReadBlocks(lba, blocks, bounce_.Data())) {
            return 0;
        }
        const std::int64_t take = std::min<std::int64_t>(
            static_cast<std::int64_t>(blocks) * blockLength_ - within, end - at);
        std::memcpy(out, bounce_.Data() + within, static_cast<std::size_t>(take));
        out += take;
        at += take;
    }
    // This fits in int32 because it never exceeds count.
    const auto moved = static_cast<std::int32_t>(at - position_);
    position_ = at;
    return moved;
}

std::int32_t PassThroughStream::Write(const void* /*buffer*/, std::int32_t /*count*/) {
    // The stream is read-only; writes fail as access denied.
    lastError_ = ERROR_ACCESS_DENIED;
    lastText_.clear();
    return 0;
}

std::string PassThroughStream::LastErrorText() const {
    // lastText_ is set only by a SCSI-level failure; a failed call falls back to the system's
    // text.
    return lastText_.empty() ? ImageStream::LastErrorText() : lastText_;
}

bool PassThroughStream::Aligned(const void* buffer) const {
    // A mask of 0 accepts any address.
    return (reinterpret_cast<std::uintptr_t>(buffer) & alignmentMask_) == 0;
}

bool PassThroughStream::ReadBlocks(std::uint64_t lba, std::uint64_t blocks, std::uint8_t* buffer) {
    while (blocks > 0) {
        // Large runs are split so that no command exceeds blocksPerCommand_.
        const auto now =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(blocks, blocksPerCommand_));
        if (!Command(lba, now, buffer)) {
            return false;
        }
        lba += now;
        blocks -= now;
        buffer += static_cast<std::size_t>(now) * blockLength_;
    }
    return true;
}

bool PassThroughStream::Command(std::uint64_t lba, std::uint32_t blocks, std::uint8_t* buffer) {
    const Sent sent =
        Send(device_.Handle(), Read16Command(lba, blocks), buffer, blocks * blockLength_);
    if (!sent.called) {
        lastError_ = sent.callError;
        return false;
    }
    // A failed classification becomes a system code: unreadable data is ERROR_CRC, and a condition
    // that ends the copy is ERROR_NOT_READY.
    switch (ActionFor(Classify(sent.Reply()))) {
        case CopyAction::kUseData:
            return true;
        case CopyAction::kMarkUnreadable:
            lastError_ = ERROR_CRC;
            break;
        case CopyAction::kEndCopy:
            lastError_ = ERROR_NOT_READY;
            break;
    }
    // The reply's own description is kept so that LastErrorText reports it in place of the code's
    // text.
    lastText_ = DescribeReply(sent.Reply());
    return false;
}

}  // namespace varnel
