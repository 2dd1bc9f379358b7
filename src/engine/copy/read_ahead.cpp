#include "engine/copy/read_ahead.h"

#include "engine/copy/protection_check.h"

#include <algorithm>

namespace varnel {

namespace {

// Sectors per block: 16 chunks of 512 sectors, a few MiB, and a multiple of 8 × 512 sectors,
// so that a block of any sector size is whole 4096-byte units.
constexpr std::int64_t kBlockSectors = 16 * 512;
// Blocks in the ring: the one the copy writes and the one read meanwhile.
constexpr std::size_t kRingBlocks = 2;
constexpr std::size_t kAlignment = 4096;

}  // namespace

ReadAhead::ReadAhead(ImageStream& source, const SectorLayout& layout, bool checkGuards)
    : source_(source), layout_(layout), checkGuards_(checkGuards), blockSectors_(kBlockSectors) {
    for (std::size_t i = 0; i < kRingBlocks; ++i) {
        auto block = std::make_unique<Block>(
            Block{AlignedBuffer(static_cast<std::size_t>((blockSectors_ + 1) * layout_.sectorSize),
                                kAlignment),
                  0,
                  0,
                  0,
                  0,
                  false,
                  false,
                  {}});
        ring_.push_back(std::move(block));
    }
    reader_ = std::thread([this] { Run(); });
}

ReadAhead::~ReadAhead() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    reader_.join();
}

void ReadAhead::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] {
            return quit_ || (wanted_ && filled_ < ring_.size() && nextFirst_ < runEnd_);
        });
        if (quit_) {
            return;
        }
        Block& block = *ring_[(head_ + filled_) % ring_.size()];
        ++filled_;
        block.first = nextFirst_;
        block.count = std::min(blockSectors_, runEnd_ - nextFirst_);
        block.wanted = static_cast<std::int32_t>(layout_.ReadLength(block.first, block.count));
        block.ready = false;
        nextFirst_ += block.count;
        reading_ = true;
        lock.unlock();
        source_.SetPosition(layout_.SourcePosition(block.first));
        const std::int32_t got = source_.Read(block.bytes.Data(), block.wanted);
        // A block read whole is cut here, beside the copy's writing. A block read in part is
        // left as it is: the copy reads its sectors again itself.
        block.failedGuards.clear();
        if (checkGuards_ && got == block.wanted) {
            FindFailedGuards(block.bytes.Data(), block.count, block.first, block.failedGuards);
        }
        block.cut =
            got == block.wanted && (layout_.sectorSize != kImageSector || layout_.dataOffset != 0);
        if (block.cut) {
            CutSectors(block.bytes.Data(), block.bytes.Data(), block.count, layout_);
        }
        lock.lock();
        reading_ = false;
        block.got = got;
        block.ready = true;
        if (got < block.wanted) {
            // A read error or the end of the source: the copy finds out which sector it was.
            wanted_ = false;
        }
        changed_.notify_all();
    }
}

void ReadAhead::Halt(std::unique_lock<std::mutex>& lock) {
    wanted_ = false;
    changed_.wait(lock, [this] { return !reading_; });
    filled_ = 0;
}

void ReadAhead::Pause() {
    std::unique_lock lock(mutex_);
    Halt(lock);
}

ReadAhead::Taken ReadAhead::Take(std::int64_t first, std::int64_t count, std::int64_t runEnd) {
    std::unique_lock lock(mutex_);
    if (first >= failedFirst_ && first < failedEnd_) {
        Halt(lock);
        return {};
    }
    for (;;) {
        // Blocks the copy is done with go back to the reader.
        while (filled_ > 0 && ring_[head_]->ready &&
               ring_[head_]->first + ring_[head_]->count <= first) {
            head_ = (head_ + 1) % ring_.size();
            --filled_;
            changed_.notify_all();
        }
        Block& block = *ring_[head_];
        if (filled_ > 0 && block.first <= first && first + count <= block.first + block.count) {
            changed_.wait(lock, [&block] { return block.ready; });
            const std::int64_t offset = (first - block.first) * layout_.sectorSize;
            const std::int64_t length = layout_.ReadLength(first, count);
            if (block.got >= offset + length) {
                std::uint8_t* const out = block.bytes.Data() + (first - block.first) * kImageSector;
                return {block.cut ? out : block.bytes.Data() + offset, out,
                        first + count == block.first + block.count, block.cut, &block.failedGuards};
            }
            failedFirst_ = block.first;
            failedEnd_ = block.first + block.count;
            Halt(lock);
            return {};
        }
        // The copy goes on elsewhere than the reader: start reading there.
        Halt(lock);
        nextFirst_ = first;
        runEnd_ = std::min(runEnd, layout_.sectors);
        wanted_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return filled_ > 0; });
    }
}

}  // namespace varnel
