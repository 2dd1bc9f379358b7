// The passes of one copy over its source: what is read in which order, and what is written
// where.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/copy/copy_plan.h"
#include "engine/copy/copy_result.h"
#include "engine/copy/read_ahead.h"
#include "engine/copy/rescue_map.h"
#include "engine/copy/sector_reader.h"
#include "engine/endpoints/image_stream.h"
#include "platform/aligned_buffer.h"

namespace varnel {

class MapKeeper;
class PassHost;

// The message of a write of `target` at `offset` that failed: "Cannot write file "%s" at byte
// %lld. %s", with the stream's account of the failure.
std::string WriteErrorText(const ImageStream& target, std::int64_t offset);
// The message of a flush of `target` that failed: "Cannot flush file "%s". %s".
std::string FlushErrorText(const ImageStream& target);

class CopyPasses {
  public:
    // Copies the plan's source stream to its target stream, doing the sectors `map` still has
    // to do and marking them there. `keeper` keeps the map every few seconds while the copy
    // runs, when the plan has a map file.
    CopyPasses(PassHost& host, const CopyPlan& plan, ImageStream& source, ImageStream& target,
               RescueMap& map, MapKeeper& keeper);

    // Reads and writes every sector the map still has to do, until the end or Stop. Raises as
    // CopyImage says; the caller flushes the target and keeps the map.
    void Run();

    // Ends the copy's writing, also after a failure: writes what is still held back, then, for
    // a sparse target whose last chunks were zeros and so ends before the image does, the
    // image's last sector, so that the file has the image's length.
    void Finish();

    // The result so far.
    CopyResult Result() const;

    // The image sectors from the target's start that the target holds for sure once flushed:
    // a file holds none past its end, a compressed file none past its whole frames.
    std::int64_t HeldSectors() const {
        return std::min(heldEnd_, target_.HeldImageBytes()) / kImageSector;
    }

    // Told the 512-byte sectors of the image as they are dealt with, each once, in the order
    // of writing: copied ones as written, unreadable ones as the zeros written, chunks of
    // zeros left as holes as zeros. Set before Run.
    using Recorder =
        std::function<void(std::int64_t first, const std::uint8_t* bytes, std::int64_t count)>;
    void SetRecorder(Recorder recorder) { recorder_ = std::move(recorder); }

  private:
    // One chunk as read: the bytes and where their cut to 512-byte sectors goes.
    struct Chunk {
        enum class Status {
            Good,   // read whole
            Bad,    // a bad sector in it: to be read sector by sector
            Ended,  // the source ended inside it, after `delivered` bytes
        } status = Status::Good;
        std::uint8_t* bytes = nullptr;  // as read (in chunk_ or a block read ahead)
        std::uint8_t* out = nullptr;    // where the cut goes: at or before `bytes`
        bool cut = false;               // the reader ahead cut it already: `bytes` is `out`
        bool lastOfBlock = false;       // the last chunk of its block read ahead
        std::int32_t delivered = 0;
        const std::vector<std::int64_t>* failedGuards = nullptr;  // found by the reader ahead
    };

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
    Chunk ReadChunk(std::int64_t first, std::int64_t count, std::int64_t runEnd);
    Chunk ReadHere(std::int64_t first, std::int64_t count);
    // Cuts the chunk's sectors [first, first + count) to 512 bytes and writes them; the cut
    // chunks of a block read ahead are held back and written together (see pending_).
    void WriteChunk(const Chunk& chunk, std::int64_t first, std::int64_t count);
    // The source ended inside the chunk: writes what it delivered, then raises.
    [[noreturn]] void WriteEnded(const Chunk& chunk, std::int64_t first, std::int64_t count);
    // Writes and marks the sectors of the chunk that the source delivered whole; their number.
    std::int64_t WriteDelivered(const Chunk& chunk, std::int64_t first, std::int64_t count);
    // A source of unknown size ended inside the chunk: the sectors it delivered whole are the
    // image's last, and the range ends after them.
    void EndRange(const Chunk& chunk, std::int64_t first, std::int64_t count);
    void WritePending();
    void WriteAt(std::int64_t offset, const std::uint8_t* bytes, std::int32_t length);
    // The passes, until the end or Stop; false when Stop ended them.
    bool RunPasses();
    void Done(std::int64_t first, std::int64_t count, SectorState state);
    // Finds the sectors of a chunk read whole whose protection tuple does not match their data
    // (before the cut), and marks them once the chunk is written and done.
    void CheckGuards(const Chunk& chunk, std::int64_t first, std::int64_t count);
    void MarkFailedGuards();

    std::int64_t DealtBytes() const;

    PassHost& host_;
    ImageStream& source_;
    ImageStream& target_;
    SectorLayout layout_;  // shortened where a source of unknown size ends
    RescueMap& map_;
    MapKeeper& keeper_;
    Recorder recorder_;
    SectorReader sectorReader_;

    // A disk or volume is read ahead in large blocks while the copy writes (null for files).
    std::unique_ptr<ReadAhead> readAhead_;
    // One chunk as read, when it was read here rather than ahead.
    AlignedBuffer chunk_;
    // Cut chunks of one block read ahead that follow each other on the target, not written
    // yet: a device takes one large write much faster than many chunks. They are written
    // before the block goes back to the reader, before anything else is written or the map is
    // kept, and when the copy ends in any way.
    struct Pending {
        const std::uint8_t* bytes = nullptr;
        std::int64_t offset = 0;
        std::int32_t length = 0;
    } pending_;
    std::uint8_t sector_[kImageSector] = {};
    std::span<const SectorPatch> patches_;  // laid over the image as it is cut
    bool checkGuards_;
    std::vector<std::int64_t> failedGuards_;  // of the chunk just written

    std::int64_t dealtSectors_ = 0;   // copied or given up
    std::int64_t sourceCursor_ = -1;  // where the next plain read continues, -1 unknown
    std::int64_t targetCursor_ = 0;   // where the next plain write continues
    // A target that cannot be positioned (a pipe) is written strictly in order: a failed chunk
    // is read sector by sector at once instead of later, and nothing is left as a hole.
    bool inOrder_;
    // The source's format does not state the image's size: the copy ends where the source does.
    bool openEnded_;
    bool sparseTarget_;
    std::int64_t writtenEnd_ = 0;  // the end of the furthest write to the target
    std::int64_t heldEnd_;         // the target's length: the image ends there for sure
    std::int64_t holeEnd_ = 0;     // the end of the furthest chunk of zeros left unwritten
    bool stopped_ = false;
    std::string stopReason_;  // see CopyResult::stopReason
    std::int64_t bytesWritten_ = 0;
    std::chrono::steady_clock::time_point lastKept_;
};

}  // namespace varnel
