#include "engine/copy/copy_passes.h"

#include <algorithm>
#include <cstring>

#include "engine/errors.h"
#include "engine/format.h"
#include "engine/job/gauge.h"
#include "engine/copy/read_errors.h"
#include "engine/job/window_services.h"
#include "engine/job/window_turn.h"

namespace varnel {

namespace {

constexpr std::int32_t kOutputSector = 512;
constexpr std::int64_t kSectorsPerChunk = 512;
// After a failed chunk the copy first skips this many sectors, twice as many after every
// further failure in a row, up to the most: a few MiB at first, so that one bad spot costs
// little, and far enough to get past a large damaged area quickly.
constexpr std::int64_t kFirstSkip = 16 * kSectorsPerChunk;
constexpr std::int64_t kLargestSkip = 4096 * kSectorsPerChunk;
// How often the map is written while the copy runs.
constexpr auto kMapInterval = std::chrono::seconds(3);
// Chunks read here start at a multiple of this, as reads past the system's cache need it.
constexpr std::size_t kChunkAlignment = 4096;

// True when the `size` bytes from `bytes` are all zero.
bool AllZeros(const std::uint8_t* bytes, std::size_t size) {
    return size == 0 || (bytes[0] == 0 && std::memcmp(bytes, bytes + 1, size - 1) == 0);
}

[[noreturn]] void RaiseWriteError(const TFileStream& target, std::int64_t offset) {
    throw EWriteError(Format("Cannot write file \"%s\" at byte %lld. %s",
                             win::GetFullPathNameA(target.FileName()).c_str(),
                             static_cast<long long>(offset),
                             SystemErrorText(target.LastError()).c_str()));
}

}  // namespace

CopyRange::CopyRange(std::int64_t size, std::int32_t sectorBytes, std::int64_t start)
    : sourceSize(size), sectorSize(sectorBytes), startOffset(start) {
    sectors = WholeSourceSectors(size, sectorBytes, start);
    tailBytes = static_cast<std::int32_t>(std::max<std::int64_t>(size - start, 0) % sectorBytes);
}

CopyPasses::CopyPasses(WindowServices& window, TFileStream& source, TFileStream& target,
                       const CopyRange& range, RescueMap& map, int readAttempts, bool sparseTarget,
                       bool readAhead, std::function<void()> keepMap)
    : window_(window),
      source_(source),
      target_(target),
      range_(range),
      map_(map),
      keepMap_(std::move(keepMap)),
      sectorReader_(source, range.sectorSize, range.startOffset, readAttempts),
      readAhead_(readAhead
                     ? std::make_unique<ReadAhead>(source, range.sectorSize, range.startOffset,
                                                   range.sectors, range.tailBytes)
                     : nullptr),
      chunk_(static_cast<std::size_t>(kSectorsPerChunk * range.sectorSize + range.sectorSize),
             kChunkAlignment),
      chunkBytes_(chunk_.Data()),
      cutBytes_(chunk_.Data()),
      gaugeUnit_(GaugeUnit(range.sourceSize)),
      inOrder_(!target.CanSeek()),
      // Holes only ever go into a file that was empty: anything else keeps old bytes there.
      sparseTarget_(sparseTarget && !inOrder_ && target.Size() == 0),
      lastKept_(std::chrono::steady_clock::now()) {
    dealtSectors_ =
        range.sectors - map.Count(SectorState::NotTried) - map.Count(SectorState::NotScraped);
}

void CopyPasses::Run() {
    if (!ForwardPass(!inOrder_) || !ForwardPass(false)) {
        stopped_ = true;
        WritePending();
        return;
    }
    stopped_ = !ScrapePass();
    WritePending();
}

bool CopyPasses::ForwardPass(bool skipAhead) {
    std::int64_t cursor = 0;
    std::int64_t skip = kFirstSkip;
    while (const auto run = map_.NextRun(SectorState::NotTried, cursor)) {
        const std::int64_t first = run->first;
        const std::int64_t count = std::min(run->count, kSectorsPerChunk);
        if (!BeginStep()) {
            return false;
        }
        cursor = first + count;
        if (ReadChunk(first, count, run->first + run->count) == ChunkRead::Good) {
            WriteSectors(first, count);
            Done(first, count, SectorState::Copied);
            skip = kFirstSkip;
        } else if (inOrder_) {
            map_.Mark(first, count, SectorState::NotScraped);
            if (!Scrape(first, count)) {
                return false;
            }
        } else {
            map_.Mark(first, count, SectorState::NotScraped);
            if (skipAhead) {
                cursor += skip;
                skip = std::min(skip * 2, kLargestSkip);
            }
        }
        EndStep();
    }
    return true;
}

bool CopyPasses::ScrapePass() {
    while (const auto run = map_.NextRun(SectorState::NotScraped)) {
        if (!Scrape(run->first, run->count)) {
            return false;
        }
    }
    return true;
}

bool CopyPasses::Scrape(std::int64_t first, std::int64_t count) {
    WritePending();
    if (readAhead_) {
        readAhead_->Pause();  // the sector reader may read through the source stream
    }
    for (std::int64_t sector = first; sector < first + count; ++sector) {
        // Every sector is a step of its own: a bad area may take long per sector, and Stop,
        // Pause, the gauge and the window must keep working through it.
        if (!BeginStep()) {
            return false;
        }
        const SectorReader::Result read = sectorReader_.Read(sector, sector_);
        if (read.outcome == SectorReader::Outcome::Ended) {
            WriteAt(sector * kOutputSector, sector_, read.delivered);
            RaiseSourceEnded(source_,
                             range_.startOffset + sector * range_.sectorSize + read.delivered,
                             range_.sourceSize);
        }
        if (recorder_) {
            recorder_(sector, sector_, 1);
        }
        WriteAt(sector * kOutputSector, sector_, kOutputSector);
        Done(sector, 1,
             read.outcome == SectorReader::Outcome::Read ? SectorState::Copied
                                                         : SectorState::Unreadable);
        EndStep();
    }
    return true;
}

bool CopyPasses::BeginStep() {
    if (!TakeWindowTurn(window_)) {
        return false;
    }
    window_.Gauge().SetProgress(
        static_cast<std::int32_t>((range_.startOffset + DealtBytes()) / gaugeUnit_));
    return true;
}

void CopyPasses::EndStep() {
    window_.CopyProgress(DealtBytes(), range_.sectors * range_.sectorSize + range_.tailBytes);
    if (keepMap_ && std::chrono::steady_clock::now() - lastKept_ >= kMapInterval) {
        WritePending();
        keepMap_();
        lastKept_ = std::chrono::steady_clock::now();
    }
}

CopyPasses::ChunkRead CopyPasses::ReadChunk(std::int64_t first, std::int64_t count,
                                            std::int64_t runEnd) {
    if (readAhead_) {
        sourceCursor_ = -1;  // the reader moves the source's position
        if (pending_.length > 0 && first * kOutputSector != pending_.offset + pending_.length) {
            WritePending();  // before the block it lies in can go back to the reader
        }
        const ReadAhead::Taken taken = readAhead_->Take(first, count, runEnd);
        if (taken.bytes != nullptr) {
            chunkBytes_ = taken.bytes;
            cutBytes_ = taken.out;
            lastOfBlock_ = taken.lastOfBlock;
            chunkCut_ = taken.cut;
            return ChunkRead::Good;
        }
    }
    // Read here: read ahead, a part of this chunk could not be read, or the source ended.
    chunkBytes_ = chunk_.Data();
    cutBytes_ = chunk_.Data();
    lastOfBlock_ = false;
    chunkCut_ = false;
    const std::int64_t position = range_.startOffset + first * range_.sectorSize;
    const bool last = first + count == range_.sectors;
    const auto length =
        static_cast<std::int32_t>(count * range_.sectorSize + (last ? range_.tailBytes : 0));
    if (position != sourceCursor_) {
        source_.SetPosition(position);
    }
    const std::int32_t got = source_.Read(chunkBytes_, length);
    if (got == length) {
        sourceCursor_ = position + length;
        return ChunkRead::Good;
    }
    sourceCursor_ = -1;
    const win::DWORD error = source_.LastError();
    if (error == win::ERROR_SUCCESS) {
        // The source ended early: what it delivered is written, then the copy ends.
        const std::int64_t whole = std::min<std::int64_t>(got / range_.sectorSize, count);
        WriteSectors(first, whole);
        Done(first, whole, SectorState::Copied);
        const std::int32_t part =
            std::min(got - static_cast<std::int32_t>(whole) * range_.sectorSize, kOutputSector);
        if (whole < count && part > 0) {
            WriteAt((first + whole) * kOutputSector, chunkBytes_ + whole * range_.sectorSize, part);
        }
        RaiseSourceEnded(source_, position + got, range_.sourceSize);
    }
    if (!IsMediaError(error)) {
        RaiseReadError(source_, position, error);
    }
    return ChunkRead::Bad;
}

void CopyPasses::WriteSectors(std::int64_t first, std::int64_t count) {
    if (count <= 0) {
        return;
    }
    // The cut moves sector k from k × S after the chunk's start to k × 512 after the cut's
    // place, which lies at or before it: never onto a sector not yet moved.
    const std::uint8_t* const from = chunkBytes_;
    std::uint8_t* const bytes = cutBytes_;
    if (!chunkCut_ && (range_.sectorSize != kOutputSector || bytes != from)) {
        for (std::int64_t k = 0; k < count; ++k) {
            std::memmove(bytes + k * kOutputSector, from + k * range_.sectorSize, kOutputSector);
        }
    }
    if (recorder_) {
        recorder_(first, bytes, count);
    }
    const std::int64_t offset = first * kOutputSector;
    const auto length = static_cast<std::int32_t>(count * kOutputSector);
    if (sparseTarget_ && AllZeros(bytes, static_cast<std::size_t>(length))) {
        WritePending();
        holeEnd_ = std::max(holeEnd_, offset + length);
        return;
    }
    if (bytes == chunk_.Data()) {
        WritePending();
        WriteAt(offset, bytes, length);
        return;
    }
    // A chunk of a block read ahead: held back while the next one follows it.
    if (pending_.length > 0 && (pending_.bytes + pending_.length != bytes ||
                                pending_.offset + pending_.length != offset)) {
        WritePending();
    }
    if (pending_.length == 0) {
        pending_ = {bytes, offset, 0};
    }
    pending_.length += length;
    if (lastOfBlock_) {
        WritePending();
    }
}

void CopyPasses::WritePending() {
    if (pending_.length == 0) {
        return;
    }
    const Pending pending = pending_;
    pending_ = {};
    try {
        WriteAt(pending.offset, pending.bytes, pending.length);
    } catch (const Exception&) {
        // The map counted these sectors as copied when they were read: they are not.
        const std::int64_t sectors = pending.length / kOutputSector;
        map_.Mark(pending.offset / kOutputSector, sectors, SectorState::NotTried);
        dealtSectors_ -= sectors;
        throw;
    }
}

void CopyPasses::Finish() {
    WritePending();
    if (holeEnd_ > writtenEnd_) {
        const std::uint8_t zeros[kOutputSector] = {};
        WriteAt(holeEnd_ - kOutputSector, zeros, kOutputSector);
    }
}

void CopyPasses::WriteAt(std::int64_t offset, const std::uint8_t* bytes, std::int32_t length) {
    if (length <= 0) {
        return;
    }
    if (offset != targetCursor_) {
        target_.SetPosition(offset);
    }
    if (target_.Write(bytes, length) != length) {
        targetCursor_ = -1;
        RaiseWriteError(target_, offset);
    }
    targetCursor_ = offset + length;
    writtenEnd_ = std::max(writtenEnd_, targetCursor_);
    bytesWritten_ += length;
}

void CopyPasses::Done(std::int64_t first, std::int64_t count, SectorState state) {
    if (count <= 0) {
        return;
    }
    map_.Mark(first, count, state);
    dealtSectors_ += count;
}

std::int64_t CopyPasses::DealtBytes() const {
    return dealtSectors_ * range_.sectorSize +
           (dealtSectors_ == range_.sectors ? range_.tailBytes : 0);
}

CopyResult CopyPasses::Result() const {
    CopyResult result;
    result.unreadableSectors = map_.Count(SectorState::Unreadable);
    result.stopped = stopped_;
    result.sourcePosition = stopped_ ? range_.startOffset + map_.FirstPending() * range_.sectorSize
                                     : std::max(range_.sourceSize, range_.startOffset);
    result.bytesWritten = bytesWritten_;
    return result;
}

}  // namespace varnel
