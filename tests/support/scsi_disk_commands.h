// The SCSI commands of the tests' stand-in disk (scsi_disk.h): a file of S-byte blocks that
// answers TEST UNIT READY, INQUIRY, READ CAPACITY(10) and (16), READ(10) and (16), with the
// faults its options give, as a device behind the layer's pass-through call.
#pragma once

#include <cstdint>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/scsi_device.h"

namespace varnel {

struct ScsiDiskOptions {
    std::uint32_t blockBytes = 512;
    // Blocks that cannot be read: a READ that reaches one moves the blocks before it and ends
    // with a medium error (sense key 3, ASC 0x11), its information field naming the block.
    std::vector<std::uint64_t> mediumErrors;
    // From the first READ that reaches this block on, the medium is gone: that command and
    // every later one end with "medium not present" (sense key 2, ASC 0x3A).
    std::optional<std::uint64_t> goneAtBlock;
    // READ CAPACITY(16) is an unknown command (sense key 5, ASC 0x20), as on older disks.
    bool refuseReadCapacity16 = false;
    // The adapter's limits: the most bytes one command moves, and the alignment of its buffer.
    std::uint32_t maximumTransferLength = 1 << 20;
    std::uint32_t alignmentMask = 511;
};

// The options of a disk of `blockBytes`-byte blocks without faults.
inline ScsiDiskOptions BlocksOf(std::uint32_t blockBytes) {
    ScsiDiskOptions options;
    options.blockBytes = blockBytes;
    return options;
}

// One READ the disk was given: its first block and its count of blocks.
struct ScsiRead {
    std::uint64_t block = 0;
    std::uint32_t blocks = 0;
    bool operator==(const ScsiRead&) const = default;
};

class ScsiDiskCommands final : public win::backend::ScsiDevice {
  public:
    ScsiDiskCommands(const std::string& file, ScsiDiskOptions options);

    win::BOOL Limits(layer::StorageAdapterLimits* limits) override;
    win::backend::ScsiCompletion Run(const layer::ScsiPassThroughDirect& request, win::BYTE* sense,
                                     win::DWORD senseCapacity) override;

    const ScsiDiskOptions& Options() const { return options_; }
    // True once the medium is gone.
    bool Gone();
    // The READs so far, in order.
    std::vector<ScsiRead> Reads();

  private:
    win::backend::ScsiCompletion Read(const layer::ScsiPassThroughDirect& request,
                                      std::uint64_t block, std::uint32_t blocks, win::BYTE* sense,
                                      win::DWORD senseCapacity);

    const ScsiDiskOptions options_;
    std::uint64_t blockCount_ = 0;
    std::mutex mutex_;
    std::ifstream file_;
    bool gone_ = false;
    std::vector<ScsiRead> reads_;
};

}  // namespace varnel
