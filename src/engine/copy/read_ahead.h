// Reading a disk or volume ahead of the copy: a thread of its own reads the source in large
// blocks, past the system's cache, into a small ring of aligned buffers, and cuts every block
// it read whole to 512-byte sectors, while the copy writes the chunks of the block before. The copy
// still takes one chunk at a time, so Stop, Pause, the gauge and the window's events work per chunk
// as on every other source.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/copy/sector_layout.h"
#include "engine/endpoints/image_stream.h"
#include "platform/aligned_buffer.h"

namespace varnel {

class ReadAhead {
  public:
    // Reads the layout's sectors of `source`; with `checkGuards`, finds the sectors of every
    // block read whole whose protection tuple does not match their data (before the cut).
    ReadAhead(ImageStream& source, const SectorLayout& layout, bool checkGuards);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Sectors [first, first + count) as read, valid until the next Take: `bytes` holds them
    // in a block read ahead, and `out` is the place in the same block where their 512-byte
    // cut goes (at or before `bytes`), so that the cut chunks of a block lie one after another,
    // aligned, to be written at once. `lastOfBlock`: the next Take will start another block.
    // `bytes` is null when the read did not deliver all of them (a read error, or a source
    // that ended early): the caller reads them itself, and the source's position is then the
    // caller's until the next Take. Reading goes on from there up to sector `runEnd`, never
    // further.
    // `cut`: the reader cut the block already; `bytes` is `out` and holds the cut sectors.
    // `failedGuards`: the sectors of the block whose tuple does not match (ascending).
    struct Taken {
        std::uint8_t* bytes = nullptr;
        std::uint8_t* out = nullptr;
        bool lastOfBlock = false;
        bool cut = false;
        const std::vector<std::int64_t>* failedGuards = nullptr;
    };
    Taken Take(std::int64_t first, std::int64_t count, std::int64_t runEnd);

    // Stops reading ahead after the block being read: the source's position is the caller's
    // until the next Take.
    void Pause();

    // The most sectors one block holds.
    std::int64_t BlockSectors() const { return blockSectors_; }

  private:
    struct Block {
        AlignedBuffer bytes;
        std::int64_t first = 0;
        std::int64_t count = 0;
        std::int32_t got = 0;  // bytes read
        std::int32_t wanted = 0;
        bool ready = false;
        bool cut = false;  // its whole sectors were cut to 512 bytes each, one after another
        std::vector<std::int64_t> failedGuards;
    };

    void Run();
    // Stops the reader after the block it is reading; the ring is then empty.
    void Halt(std::unique_lock<std::mutex>& lock);

    ImageStream& source_;
    const SectorLayout layout_;
    const bool checkGuards_;
    const std::int64_t blockSectors_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<Block>> ring_;  // in source order: ring_[head_] is the oldest
    std::size_t head_ = 0;
    std::size_t filled_ = 0;  // blocks read or being read, from head_ on
    bool reading_ = false;    // the reader holds the source
    bool wanted_ = false;     // the reader is to go on reading
    bool quit_ = false;
    std::int64_t nextFirst_ = 0;  // the first sector of the next block to read
    std::int64_t runEnd_ = 0;     // no block goes past this sector
    // Sectors of the last block that failed: the caller reads them itself.
    std::int64_t failedFirst_ = 0;
    std::int64_t failedEnd_ = 0;
    std::thread reader_;
};

}  // namespace varnel
