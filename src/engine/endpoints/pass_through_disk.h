// A disk read through SCSI commands sent past the system's disk driver: a disk the driver does
// not serve (one of 520-, 522- or 528-byte sectors, which the system sees as empty), or one
// that the user asks to be read so.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/endpoints/file_stream.h"
#include "engine/endpoints/image_stream.h"
#include "engine/endpoints/scsi/scsi_answers.h"
#include "platform/aligned_buffer.h"
#include "platform/scsi_pass_through.h"

namespace varnel {

// What the disk says of itself.
struct PassThroughFacts {
    ScsiCapacity capacity;
    layer::StorageAdapterLimits limits;
};

// Asks the disk open on `device` (opened for reading and writing) for its capacity: READ
// CAPACITY(16), or (10) where it refuses (16). Nothing when it takes no SCSI commands or gives
// no capacity that can be used.
std::optional<PassThroughFacts> ProbePassThrough(TFileStream& device);

// What the disk at `openPath` answers to SCSI commands sent past its driver, opened anew for
// reading and writing as the commands need: nothing when it cannot be opened so, or takes no
// SCSI commands (or the program may not send them).
std::optional<PassThroughFacts> AskPastTheDriver(const std::string& openPath);

// The sector size a pass-through disk's image is cut from: its block length where that is no
// whole number of 512-byte sectors (520, 522, 528), otherwise 512 (the image holds every byte).
std::int32_t PassThroughSectorSize(std::uint32_t blockLength);

// The disk's bytes, read with READ(16) in transfers the adapter takes. Any range is served:
// whole blocks go straight to the caller's buffer where it is aligned as the adapter needs;
// others pass through a block-sized buffer of the stream's own. A read fails as a whole: with
// a media error (ERROR_CRC) when the disk cannot read a block of it, so that the copy reads
// its sectors one by one; with ERROR_NOT_READY or the transport's error when the disk cannot
// be read on (a medium taken out, a reset, a disk gone). LastErrorText() then tells the sense.
class PassThroughStream final : public ImageStream {
  public:
    PassThroughStream(TFileStream device, const PassThroughFacts& facts);

    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;  // refused
    void SetPosition(std::int64_t position) override { position_ = position; }
    bool CanSeek() const override { return true; }
    bool Flush() override { return true; }
    win::DWORD LastError() const override { return lastError_; }
    std::string LastErrorText() const override;
    const std::string& FileName() const override { return device_.FileName(); }

  private:
    // Reads `blocks` blocks from `lba` into `buffer` with as many commands as the adapter
    // needs; false with the error set when one fails.
    bool ReadBlocks(std::uint64_t lba, std::uint64_t blocks, std::uint8_t* buffer);
    bool Command(std::uint64_t lba, std::uint32_t blocks, std::uint8_t* buffer);
    bool Aligned(const void* buffer) const;

    TFileStream device_;
    std::uint32_t blockLength_;
    std::int64_t sizeBytes_;
    std::uint32_t blocksPerCommand_;
    std::uint32_t alignmentMask_;
    AlignedBuffer bounce_;  // one command's blocks, for ranges that are not whole blocks
    std::int64_t position_ = 0;
    win::DWORD lastError_ = win::ERROR_SUCCESS;
    std::string lastText_;
};

}  // namespace varnel
