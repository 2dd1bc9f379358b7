/*
 * Runs one copy as a sequence of passes over the sectors the rescue map still marks to do. Run
 * first goes forward, skipping ahead past failures when the target can seek, then forward again
 * over what was skipped, then reads each failed chunk sector by sector. A chunk is read here into
 * chunk_ or taken from ReadAhead. WriteChunk cuts it to 512-byte sectors, applies patches and
 * tells the recorder. It then leaves all-zero chunks as holes, writes chunk_ at once, or holds cut
 * chunks of a read-ahead block in pending_. Done marks the map and counts dealt sectors for the
 * gauge. Finish must follow Run, also after a failure, to write what is held and flush the target.
 */
#include "engine/copy/copy_passes.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/copy/map_keeper.h"
#include "engine/copy/pass_host.h"
#include "engine/copy/protection_check.h"
#include "engine/copy/read_errors.h"
#include "engine/errors.h"
#include "engine/format.h"

namespace varnel {

namespace {

// After a failed chunk the copy first skips this many sectors, twice as many after every
// further failure in a row, up to the most: a few MiB at first, so that one bad spot costs
// little, and far enough to get past a large damaged area quickly.
constexpr std::int64_t kFirstSkip = 16 * kChunkSectors;
// The skip doubles from 16 to 32, 64 and so on up to 4096 chunks, so the cap is reached after
// eight failures in a row.
constexpr std::int64_t kLargestSkip = 4096 * kChunkSectors;
// How often the map is written while the copy runs.
constexpr auto kMapInterval = std::chrono::seconds(3);
// Chunks read here start at a multiple of this, as reads past the system's cache need it.
constexpr std::size_t kChunkAlignment = 4096;

// True when the `size` bytes from `bytes` are all zero.
bool AllZeros(const std::uint8_t* bytes, std::size_t size) {
    // The overlapping memcmp checks that each byte equals the next; with the first byte zero, all
    // are zero. An empty range counts as zero.
    return size == 0 || (bytes[0] == 0 && std::memcmp(bytes, bytes + 1, size - 1) == 0);
}

// A write to a stream that failed because its reader went away, or because a stop signal broke
// it off: the copy stops there, as it would on Stop.
struct StreamClosed {
    // The write's error text, which becomes stopReason_.
    std::string reason;
};

// Consulted only for targets written in order (pipes), in WriteAt.
bool ReaderGone(win::DWORD error) {
    return error == win::ERROR_BROKEN_PIPE || error == win::ERROR_NO_DATA ||
           error == win::ERROR_OPERATION_ABORTED;
}

}  // namespace

// The target's name is given as a full path so the message names the file whatever the working
// directory.
std::string WriteErrorText(const ImageStream& target, std::int64_t offset) {
    return Format("Cannot write file \"%s\" at byte %lld. %s",
                  win::GetFullPathNameA(target.FileName()).c_str(), static_cast<long long>(offset),
                  target.LastErrorText().c_str());
}

std::string FlushErrorText(const ImageStream& target) {
    return Format("Cannot flush file \"%s\". %s", win::GetFullPathNameA(target.FileName()).c_str(),
                  target.LastErrorText().c_str());
}

// ReadAhead is used only for a device source that can seek. Image-file targets start heldEnd_ at
// their existing size; other targets use the largest value, so HeldSectors then depends only on
// the stream's HeldImageBytes. A sparse target is never combined with in-order writing.
CopyPasses::CopyPasses(PassHost& host, const CopyPlan& plan, ImageStream& source,
                       ImageStream& target, RescueMap& map, MapKeeper& keeper)
    : host_(host),
      source_(source),
      target_(target),
      layout_(plan.layout),
      map_(map),
      keeper_(keeper),
      sectorReader_(source, plan.source, plan.layout, plan.options.readAttempts),
      readAhead_(plan.source.IsDevice() && source.CanSeek()
                     ? std::make_unique<ReadAhead>(source, plan.layout, plan.checkProtection)
                     : nullptr),
      chunk_(static_cast<std::size_t>((kChunkSectors + 1) * plan.layout.sectorSize),
             kChunkAlignment),
      patches_(plan.Patches()),
      checkGuards_(plan.checkProtection),
      inOrder_(!target.CanSeek()),
      openEnded_(!plan.source.sizeKnown),
      sparseTarget_(plan.options.sparseTarget && !inOrder_),
      heldEnd_(plan.target.kind == EndpointKind::ImageFile ||
                       plan.target.kind == EndpointKind::NewImageFile
                   ? plan.target.size
                   : std::numeric_limits<std::int64_t>::max()),
      lastKept_(std::chrono::steady_clock::now()) {
    // A resumed map already holds sectors that were done. For example, 1000 sectors with 300 not
    // tried and 50 not scraped start dealtSectors_ at 650.
    dealtSectors_ =
        layout_.sectors - map.Count(SectorState::NotTried) - map.Count(SectorState::NotScraped);
}

void CopyPasses::Run() {
    try {
        // Held chunks are written even after Stop. A reader that went away becomes a stop with a
        // reason rather than an error; any other exception leaves Run.
        stopped_ = !RunPasses();
        WritePending();
    } catch (const StreamClosed& closed) {
        stopped_ = true;
        stopReason_ = closed.reason;
    }
}

bool CopyPasses::RunPasses() {
    // The && chain skips the later passes once Stop ends one. Only the first forward pass skips
    // ahead, and only when the target can seek; the second pass reads what the skips left as not
    // tried.
    return ForwardPass(!inOrder_) && ForwardPass(false) && ScrapePass();
}

bool CopyPasses::ForwardPass(bool skipAhead) {
    std::int64_t cursor = 0;
    std::int64_t skip = kFirstSkip;
    while (const auto run = map_.NextRun(SectorState::NotTried, cursor)) {
        const std::int64_t first = run->first;
        // A chunk never spans more than kChunkSectors, even within a longer run.
        const std::int64_t count = std::min(run->count, kChunkSectors);
        if (!BeginStep()) {
            return false;
        }
        cursor = first + count;
        // The run's end tells the reader ahead how far it may read beyond this chunk.
        const Chunk chunk = ReadChunk(first, count, run->first + run->count);
        switch (chunk.status) {
            case Chunk::Status::Good:
                WriteChunk(chunk, first, count);
                Done(first, count, SectorState::Copied);
                MarkFailedGuards();
                // Reset on success, so the skip grows only over failures in a row.
                skip = kFirstSkip;
                break;
            case Chunk::Status::Ended:
                // With a known size, WriteEnded raises after writing what arrived, so EndRange
                // runs only for a source of unknown size, where the source's end is the image's
                // end.
                if (!openEnded_) {
                    WriteEnded(chunk, first, count);
                }
                EndRange(chunk, first, count);
                return true;
            case Chunk::Status::Bad:
                // The failed chunk stays for ScrapePass. After a failure at sector 0, the cursor
                // moves to kChunkSectors plus 16 chunks, and the sectors in between stay not tried
                // for the second pass.
                map_.Mark(first, count, SectorState::NotScraped);
                if (inOrder_) {
                    // A pipe cannot be written later at an earlier offset, so the failed chunk is
                    // read sector by sector before going on.
                    if (!Scrape(first, count)) {
                        return false;
                    }
                } else if (skipAhead) {
                    cursor += skip;
                    skip = std::min(skip * 2, kLargestSkip);
                }
                break;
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
    // Held chunks go out first, as each sector below is written on its own.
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
        // The bytes that did arrive are written before the source's end is raised.
        if (read.outcome == SectorReader::Outcome::Ended) {
            WriteAt(sector * kImageSector, sector_, read.delivered);
            RaiseSourceEnded(source_, layout_.DataPosition(sector) + read.delivered,
                             layout_.sourceSize);
        }
        ApplyPatches(patches_, sector * kImageSector, sector_, kImageSector);
        if (recorder_) {
            recorder_(sector, sector_, 1);
        }
        WriteAt(sector * kImageSector, sector_, kImageSector);
        // A sector the reader could not read is marked Unreadable, but it is still written and
        // counted as dealt.
        Done(sector, 1,
             read.outcome == SectorReader::Outcome::Read ? SectorState::Copied
                                                         : SectorState::Unreadable);
        EndStep();
    }
    return true;
}

bool CopyPasses::BeginStep() {
    if (!host_.TakeTurn()) {
        return false;
    }
    host_.ShowPosition(layout_.startOffset + DealtBytes());
    return true;
}

void CopyPasses::EndStep() {
    host_.ReportProgress(DealtBytes(), layout_.RangeBytes());
    // The map is kept at most every three seconds. Held chunks are written first, so HeldSectors
    // covers them.
    if (keeper_.HasMap() && std::chrono::steady_clock::now() - lastKept_ >= kMapInterval) {
        WritePending();
        keeper_.Keep(HeldSectors());
        lastKept_ = std::chrono::steady_clock::now();
    }
}

CopyPasses::Chunk CopyPasses::ReadChunk(std::int64_t first, std::int64_t count,
                                        std::int64_t runEnd) {
    if (!readAhead_) {
        return ReadHere(first, count);
    }
    // The reader ahead moves the source, so the next ReadHere must seek.
    sourceCursor_ = -1;  // the reader moves the source's position
    // A chunk that does not continue what is held ends the held run. Take may give that block back
    // to the reader, so the held bytes are written before it.
    if (pending_.length > 0 && first * kImageSector != pending_.offset + pending_.length) {
        WritePending();  // before the block it lies in can go back to the reader
    }
    const ReadAhead::Taken taken = readAhead_->Take(first, count, runEnd);
    if (taken.bytes == nullptr) {
        // A part of this chunk could not be read ahead, or the source ended: read it here.
        return ReadHere(first, count);
    }
    Chunk chunk;
    chunk.bytes = taken.bytes;
    chunk.out = taken.out;
    chunk.cut = taken.cut;
    chunk.lastOfBlock = taken.lastOfBlock;
    chunk.failedGuards = taken.failedGuards;
    return chunk;
}

CopyPasses::Chunk CopyPasses::ReadHere(std::int64_t first, std::int64_t count) {
    Chunk chunk;
    chunk.bytes = chunk_.Data();
    chunk.out = chunk_.Data();
    const std::int64_t position = layout_.SourcePosition(first);
    const auto length = static_cast<std::int32_t>(layout_.ReadLength(first, count));
    // Sequential chunks continue from the last read without a seek.
    if (position != sourceCursor_) {
        source_.SetPosition(position);
    }
    chunk.delivered = source_.Read(chunk.bytes, length);
    if (chunk.delivered == length) {
        sourceCursor_ = position + length;
        return chunk;
    }
    sourceCursor_ = -1;
    const win::DWORD error = source_.LastError();
    // A short read with no error code means the source ended. Media errors mark the chunk Bad for
    // scraping; any other error raises.
    if (error == win::ERROR_SUCCESS) {
        chunk.status = Chunk::Status::Ended;
        return chunk;
    }
    if (!IsMediaError(error)) {
        RaiseReadError(source_, position);
    }
    chunk.status = Chunk::Status::Bad;
    return chunk;
}

std::int64_t CopyPasses::WriteDelivered(const Chunk& chunk, std::int64_t first,
                                        std::int64_t count) {
    // Only whole source sectors count, capped at the chunk. With 512-byte sectors, 1300 delivered
    // bytes give 2.
    const std::int64_t whole = std::min<std::int64_t>(chunk.delivered / layout_.sectorSize, count);
    if (whole > 0) {
        WriteChunk(chunk, first, whole);
        Done(first, whole, SectorState::Copied);
        MarkFailedGuards();
    }
    return whole;
}

void CopyPasses::WriteEnded(const Chunk& chunk, std::int64_t first, std::int64_t count) {
    const std::int64_t whole = WriteDelivered(chunk, first, count);
    // The data bytes of the part-sector that did arrive.
    const std::int32_t part =
        std::min(chunk.delivered - static_cast<std::int32_t>(whole) * layout_.sectorSize -
                     layout_.dataOffset,
                 kImageSector);
    if (whole < count && part > 0) {
        WriteAt((first + whole) * kImageSector,
                chunk.bytes + whole * layout_.sectorSize + layout_.dataOffset, part);
    }
    RaiseSourceEnded(source_, layout_.SourcePosition(first) + chunk.delivered, layout_.sourceSize);
}

void CopyPasses::EndRange(const Chunk& chunk, std::int64_t first, std::int64_t count) {
    WriteDelivered(chunk, first, count);
    // The layout and the map are cut where the source stopped, so the range's sector count and
    // DealtBytes shrink to match.
    layout_ = layout_.EndingAt(layout_.SourcePosition(first) + chunk.delivered);
    map_.EndAt(layout_.sectors);
}

void CopyPasses::CheckGuards(const Chunk& chunk, std::int64_t first, std::int64_t count) {
    // Cleared for every chunk, so MarkFailedGuards marks only this chunk's sectors.
    failedGuards_.clear();
    if (!checkGuards_) {
        return;
    }
    if (chunk.failedGuards == nullptr) {
        FindFailedGuards(chunk.bytes, count, first, failedGuards_);
        return;
    }
    // The reader ahead checked the whole block before it cut it.
    for (const std::int64_t sector : *chunk.failedGuards) {
        if (sector >= first && sector < first + count) {
            failedGuards_.push_back(sector);
        }
    }
}

void CopyPasses::WriteChunk(const Chunk& chunk, std::int64_t first, std::int64_t count) {
    CheckGuards(chunk, first, count);
    std::uint8_t* const bytes = chunk.out;
    // Unless the reader ahead already did it, the cut moves each sector's first 512 bytes from
    // bytes to out.
    if (!chunk.cut) {
        CutSectors(chunk.bytes, bytes, count, layout_);
    }
    ApplyPatches(patches_, first * kImageSector, bytes, count * kImageSector);
    if (recorder_) {
        recorder_(first, bytes, count);
    }
    const std::int64_t offset = first * kImageSector;
    const auto length = static_cast<std::int32_t>(count * kImageSector);
    // Zeros are skipped on a sparse target; the hole breaks any held run, and Finish uses holeEnd_
    // to give the file its length.
    if (sparseTarget_ && AllZeros(bytes, static_cast<std::size_t>(length))) {
        WritePending();
        holeEnd_ = std::max(holeEnd_, offset + length);
        return;
    }
    // chunk_ is reused by the next read, so its bytes are written at once.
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
    // The block goes back to the reader after its last chunk, so its held bytes must be written
    // now.
    if (chunk.lastOfBlock) {
        WritePending();
    }
}

void CopyPasses::WritePending() {
    if (pending_.length == 0) {
        return;
    }
    const Pending pending = pending_;
    // Clearing before the write means a failed write is not retried by a later WritePending, such
    // as the one in Finish.
    pending_ = {};
    try {
        WriteAt(pending.offset, pending.bytes, pending.length);
    } catch (const Exception&) {
        // The map counted these sectors as copied when they were read: they are not.
        const std::int64_t sectors = pending.length / kImageSector;
        // Those sectors go back to not tried and leave the dealt count, so a resumed copy reads
        // them again.
        map_.Mark(pending.offset / kImageSector, sectors, SectorState::NotTried);
        dealtSectors_ -= sectors;
        throw;
    }
}

void CopyPasses::Finish() {
    WritePending();
    // When the last chunks were left as holes, one zero sector at the hole's end gives the file
    // the image's length. For a 1 MiB image whose last chunk was zeros, 512 zero bytes are written
    // at 1 MiB minus 512.
    if (holeEnd_ > writtenEnd_) {
        const std::uint8_t zeros[kImageSector] = {};
        WriteAt(holeEnd_ - kImageSector, zeros, kImageSector);
    }
    if (!target_.Finish()) {
        throw EWriteError(WriteErrorText(target_, writtenEnd_));
    }
}

void CopyPasses::WriteAt(std::int64_t offset, const std::uint8_t* bytes, std::int32_t length) {
    if (length <= 0) {
        return;
    }
    // A write that continues the last one needs no seek.
    if (offset != targetCursor_) {
        target_.SetPosition(offset);
    }
    if (target_.Write(bytes, length) != length) {
        // After a failed write the target's position is unknown.
        targetCursor_ = -1;
        if (inOrder_ && ReaderGone(target_.LastError())) {
            throw StreamClosed{WriteErrorText(target_, offset)};
        }
        throw EWriteError(WriteErrorText(target_, offset));
    }
    targetCursor_ = offset + length;
    writtenEnd_ = std::max(writtenEnd_, targetCursor_);
    // heldEnd_ only grows, up to the furthest byte written.
    heldEnd_ = std::max(heldEnd_, targetCursor_);
    bytesWritten_ += length;
}

void CopyPasses::Done(std::int64_t first, std::int64_t count, SectorState state) {
    if (count <= 0) {
        return;
    }
    map_.Mark(first, count, state);
    dealtSectors_ += count;
}

void CopyPasses::MarkFailedGuards() {
    for (const std::int64_t sector : failedGuards_) {
        map_.Mark(sector, 1, SectorState::CheckFailed);
    }
}

std::int64_t CopyPasses::DealtBytes() const {
    // The tail bytes after the last whole sector count only once every sector is dealt. With 10
    // sectors of 2048 bytes and 100 tail bytes, all 10 dealt give 20580.
    return dealtSectors_ * layout_.sectorSize +
           (dealtSectors_ == layout_.sectors ? layout_.tailBytes : 0);
}

CopyResult CopyPasses::Result() const {
    CopyResult result;
    result.unreadableSectors = map_.Count(SectorState::Unreadable);
    result.failedChecks = map_.Count(SectorState::CheckFailed);
    if (const auto failed = map_.NextRun(SectorState::CheckFailed)) {
        result.firstFailedCheck = layout_.SourcePosition(failed->first);
    }
    result.stopped = stopped_;
    // A stopped copy reports where the first sector still to do lies. Otherwise it reports the end
    // of the source, or the start offset when that lies beyond it.
    result.sourcePosition = stopped_ ? layout_.SourcePosition(map_.FirstPending())
                                     : std::max(layout_.sourceSize, layout_.startOffset);
    result.bytesWritten = bytesWritten_;
    result.uncopiedTailBytes = layout_.tailBytes;
    result.nothingToCopy = layout_.sectors == 0;
    result.stopReason = stopReason_;
    return result;
}

}  // namespace varnel
