// The passes of one copy over its source: what is read in which order, and what is written
// where.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/copy/copy_sectors.h"
#include "engine/endpoints/file_stream.h"
#include "platform/aligned_buffer.h"
#include "engine/copy/read_ahead.h"
#include "engine/copy/rescue_map.h"
#include "engine/copy/sector_reader.h"

namespace varnel {

class TGauge;
class WindowServices;

// The fixed facts of one copy.
struct CopyRange {
    std::int64_t sourceSize = 0;
    std::int32_t sectorSize = 512;
    std::int64_t startOffset = 0;
    std::int64_t sectors = 0;    // whole source sectors from the start offset on
    std::int32_t tailBytes = 0;  // bytes of a part-sector after them: read, never written

    CopyRange(std::int64_t size, std::int32_t sectorSize, std::int64_t start);
};

class CopyPasses {
  public:
    // `keepMap` is called every few seconds while the copy runs (after the target was flushed),
    // or never when it is empty.
    CopyPasses(WindowServices& window, TFileStream& source, TFileStream& target,
               const CopyRange& range, RescueMap& map, int readAttempts, bool sparseTarget,
               bool readAhead, std::function<void()> keepMap);

    // Reads and writes every sector the map still has to do, until the end or Stop. Raises as
    // CopySectors says; the caller flushes the target and keeps the map.
    void Run();

    // Ends the copy's writing, also after a failure: writes what is still held back, then, for
    // a sparse target whose last chunks were zeros and so ends before the image does, the
    // image's last sector dealt with, so that the file has the image's length.
    void Finish();

    // The result so far.
    CopyResult Result() const;

    // Told the 512-byte sectors of the image as they are dealt with, each once, in the order
    // of writing: copied ones as written, unreadable ones as the zeros written, chunks of
    // zeros left as holes as zeros. Set before Run.
    using Recorder =
        std::function<void(std::int64_t first, const std::uint8_t* bytes, std::int64_t count)>;
    void SetRecorder(Recorder recorder) { recorder_ = std::move(recorder); }

  private:
    enum class ChunkRead { Good, Bad };

    // Forward over the sectors not tried yet; with `skipAhead`, jumps further past every
    // failed chunk. False when Stop ended the copy.
    bool ForwardPass(bool skipAhead);
    // Sector by sector over the failed chunks. False when Stop ended the copy.
    bool ScrapePass();
    // Sectors [first, first + count) one at a time; false when Stop ended the copy.
    bool Scrape(std::int64_t first, std::int64_t count);

    // The top of every step: Stop, Pause, the window's events, the gauge. False on Stop.
    bool BeginStep();
    void EndStep();

    // Reads sectors [first, first + count) of a run of sectors to do that ends at `runEnd`.
    ChunkRead ReadChunk(std::int64_t first, std::int64_t count, std::int64_t runEnd);
    // Cuts sectors [first, first + count) of the chunk to 512 bytes and writes them; the cut
    // chunks of a block read ahead are held back and written together (see pending_).
    void WriteSectors(std::int64_t first, std::int64_t count);
    void WritePending();
    void WriteAt(std::int64_t offset, const std::uint8_t* bytes, std::int32_t length);
    void Done(std::int64_t first, std::int64_t count, SectorState state);

    std::int64_t DealtBytes() const;

    WindowServices& window_;
    TFileStream& source_;
    TFileStream& target_;
    const CopyRange& range_;
    RescueMap& map_;
    std::function<void()> keepMap_;
    Recorder recorder_;
    SectorReader sectorReader_;

    // A disk or volume is read ahead in large blocks while the copy writes (null for files).
    std::unique_ptr<ReadAhead> readAhead_;
    // One chunk as read, when it was read here rather than ahead.
    AlignedBuffer chunk_;
    // The chunk being copied (in chunk_ or a block read ahead), and where its cut to 512-byte
    // sectors goes before it is written (the same place, or earlier in the same block).
    std::uint8_t* chunkBytes_;
    std::uint8_t* cutBytes_;
    // Cut chunks of one block read ahead that follow each other on the target, not written
    // yet: a device takes one large write much faster than many chunks. They are written
    // before the block goes back to the reader, before anything else is written or the map is
    // kept, and when the copy ends in any way.
    struct Pending {
        const std::uint8_t* bytes = nullptr;
        std::int64_t offset = 0;
        std::int32_t length = 0;
    } pending_;
    bool lastOfBlock_ = false;  // the chunk is the last of its block read ahead
    bool chunkCut_ = false;     // the reader cut the chunk already
    std::uint8_t sector_[512] = {};

    std::int64_t gaugeUnit_;
    std::int64_t dealtSectors_ = 0;   // copied or given up
    std::int64_t sourceCursor_ = -1;  // where the next plain read continues, -1 unknown
    std::int64_t targetCursor_ = 0;   // where the next plain write continues
    // A target that cannot be positioned (a pipe) is written strictly in order: a failed chunk
    // is read sector by sector at once instead of later, and nothing is left as a hole.
    bool inOrder_;
    bool sparseTarget_;
    std::int64_t writtenEnd_ = 0;  // the end of the furthest write to the target
    std::int64_t holeEnd_ = 0;     // the end of the furthest chunk of zeros left unwritten
    bool stopped_ = false;
    std::int64_t bytesWritten_ = 0;
    std::chrono::steady_clock::time_point lastKept_;
};

}  // namespace varnel
