#include "engine/verify/read_back.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "engine/copy/sector_layout.h"
#include "engine/endpoints/copy_endpoints.h"
#include "engine/format.h"
#include "platform/aligned_buffer.h"
#include "platform/cache_control.h"

namespace varnel {
namespace {

constexpr std::int64_t kOutputSector = kImageSector;
constexpr std::int64_t kChunkBytes = kDigestChunkSectors * kOutputSector;
// Reads of 16 chunks: large enough for a disk's full speed.
constexpr std::int64_t kBlockBytes = 16 * kChunkBytes;
// Unbuffered reads of a file need whole units of the volume's sector, at most this large.
constexpr std::int64_t kAlignment = 4096;

class ReadBack {
  public:
    ReadBack(PassHost& host, const ReadBackPlan& plan)
        : host_(host),
          plan_(plan),
          range_(plan.copy->layout),
          targetName_(plan.copy->target.FullName()),
          target_(Target()),
          block_(static_cast<std::size_t>(kBlockBytes), kAlignment) {}

    ReadBackResult Run();

  private:
    bool BeginStep(std::int64_t position);
    std::int64_t ReadBlock(std::int64_t position, std::int64_t length);
    void CheckChunk(std::int64_t chunk, const std::uint8_t* bytes, std::int64_t count,
                    std::int64_t have);
    void CompareWithSource(std::int64_t first, const std::uint8_t* bytes, std::int64_t count,
                           std::int64_t have, std::uint64_t recorded);
    bool ReadSectorsApart(std::int64_t first, std::int64_t count);
    // The source, opened at the first chunk that differs.
    ImageStream& Source() {
        if (!source_) {
            source_ = OpenCopySource(plan_.copy->source);
        }
        return *source_;
    }
    void Differ(std::int64_t first, std::int64_t count);

    PassHost& host_;
    const ReadBackPlan& plan_;
    const SectorLayout& range_;
    const std::string targetName_;
    // What the target is read through: a device's copy stream, or a stream of the read-back's
    // own (made before target_ refers to it) on the file, dropped from the system's cache.
    ImageStream& Target();

    std::optional<TFileStream> ownTarget_;
    std::unique_ptr<DecodedImageStream> decoded_;
    ImageStream& target_;
    AlignedBuffer block_;
    AlignedBuffer sourceChunk_{0, kAlignment};
    std::unique_ptr<ImageStream> source_;
    ReadBackResult result_;
};

ImageStream& ReadBack::Target() {
    const Endpoint& target = plan_.copy->target;
    TFileStream& file =
        plan_.deviceTarget != nullptr
            ? *plan_.deviceTarget
            : ownTarget_.emplace(target.openPath, fmOpenReadShared, win::FILE_FLAG_NO_BUFFERING);
    const std::int64_t length = ownTarget_ ? file.Size() : range_.ImageBytes();
    if (!layer::DropCachedRange(file.Handle(), 0, length)) {
        throw EReadError(Format("Cannot read file \"%s\" past the system's cache. %s",
                                targetName_.c_str(), SystemErrorText(win::GetLastError()).c_str()));
    }
    if (target.format == ImageFormat::Raw) {
        return file;
    }
    decoded_ = std::make_unique<DecodedImageStream>(std::move(file), true, plan_.fileBytes);
    ownTarget_.reset();
    return *decoded_;
}

ReadBackResult ReadBack::Run() {
    const std::int64_t imageBytes = range_.sectors * kOutputSector;
    for (std::int64_t position = 0; position < imageBytes; position += kBlockBytes) {
        if (!BeginStep(position)) {
            result_.stopped = true;
            result_.stoppedAt = position;
            return result_;
        }
        const std::int64_t length = std::min(kBlockBytes, imageBytes - position);
        const std::int64_t have = ReadBlock(position, length) / kOutputSector;
        if (have * kOutputSector < length && plan_.digests == nullptr) {
            throw EReadError(Format(
                "Cannot read file \"%s\" at byte %lld: it ends before the "
                "image does.",
                targetName_.c_str(), static_cast<long long>(position + have * kOutputSector)));
        }
        if (plan_.digests != nullptr) {
            const std::int64_t firstSector = position / kOutputSector;
            for (std::int64_t offset = 0; offset < length; offset += kChunkBytes) {
                const std::int64_t first = firstSector + offset / kOutputSector;
                const std::int64_t count = std::min(kDigestChunkSectors, range_.sectors - first);
                const std::int64_t chunkHave =
                    std::clamp(have - offset / kOutputSector, std::int64_t{0}, count);
                CheckChunk(first / kDigestChunkSectors, block_.Data() + offset, count, chunkHave);
            }
        }
        if (plan_.hasher != nullptr) {
            plan_.hasher->Feed(position, block_.Data(),
                               static_cast<std::size_t>(have * kOutputSector));
        }
        const std::int64_t sectorsDone = position / kOutputSector + length / kOutputSector;
        host_.ReportProgress(sectorsDone * range_.sectorSize, range_.RangeBytes());
    }
    if (decoded_ && plan_.fileBytes) {
        decoded_->ReadRestOfFile();
    }
    return result_;
}

bool ReadBack::BeginStep(std::int64_t position) {
    if (!host_.TakeTurn()) {
        return false;
    }
    // The gauge runs over the same range as during the copy, from the start offset.
    host_.ShowPosition(range_.SourcePosition(position / kOutputSector));
    return true;
}

// Reads the block at `position`; the bytes it got, short only where the target ends.
std::int64_t ReadBack::ReadBlock(std::int64_t position, std::int64_t length) {
    // A file read past the cache takes whole units of its volume's sector; a device is served
    // any length by the layer, and must not be asked for bytes past its end.
    const std::int64_t asked =
        ownTarget_ ? (length + kAlignment - 1) / kAlignment * kAlignment : length;
    target_.SetPosition(position);
    const std::int32_t got = target_.Read(block_.Data(), static_cast<std::int32_t>(asked));
    if (got < length && target_.LastError() != win::ERROR_SUCCESS) {
        throw EReadError(Format("Cannot read file \"%s\" at byte %lld. %s", targetName_.c_str(),
                                static_cast<long long>(position + got),
                                target_.LastErrorText().c_str()));
    }
    return std::min<std::int64_t>(got, length);
}

// Chunk `chunk` of the target, `count` sectors of which the first `have` could be read.
void ReadBack::CheckChunk(std::int64_t chunk, const std::uint8_t* bytes, std::int64_t count,
                          std::int64_t have) {
    const std::int64_t first = chunk * kDigestChunkSectors;
    const std::uint64_t recorded = plan_.digests->Recorded(chunk);
    if (have == count && SectorsDigest(first, bytes, count) == recorded) {
        return;
    }
    CompareWithSource(first, bytes, count, have, recorded);
}

// The copy kept no sectors, only the chunk's digest: the chunk is read from the source again
// (sector by sector around the sectors it wrote as zeros, when it has any) and cut as the copy
// cut it, sectors it wrote as zeros made zeros, the sectors it wrote other than the image has
// them (a fitted target's) laid over it. When that has the digest
// the copy recorded, it is what was written, and the sectors are compared one by one. When it
// has not (a sector that went bad since, a source changed after the copy), the source no
// longer tells what was written there, and the whole chunk counts as differing.
void ReadBack::CompareWithSource(std::int64_t first, const std::uint8_t* bytes, std::int64_t count,
                                 std::int64_t have, std::uint64_t recorded) {
    const std::int32_t sectorSize = range_.sectorSize;
    const auto length = static_cast<std::int32_t>(count * sectorSize);
    if (sourceChunk_.Size() < static_cast<std::size_t>(length)) {
        sourceChunk_ =
            AlignedBuffer(static_cast<std::size_t>(kDigestChunkSectors * sectorSize), kAlignment);
    }
    std::uint8_t* const written = sourceChunk_.Data();
    ImageStream& source = Source();
    source.SetPosition(range_.SourcePosition(first));
    if (source.Read(written, length) != length && !ReadSectorsApart(first, count)) {
        Differ(first, count);
        return;
    }
    CutSectors(written, written, count, range_);
    for (auto run = plan_.map->NextRun(SectorState::Unreadable, first);
         run && run->first < first + count;
         run = plan_.map->NextRun(SectorState::Unreadable, run->first + run->count)) {
        const std::int64_t end = std::min(run->first + run->count, first + count);
        std::memset(written + (run->first - first) * kOutputSector, 0,
                    static_cast<std::size_t>((end - run->first) * kOutputSector));
    }
    ApplyPatches(plan_.copy->Patches(), first * kOutputSector, written, count * kOutputSector);
    if (SectorsDigest(first, written, count) != recorded) {
        Differ(first, count);
        return;
    }
    for (std::int64_t k = 0; k < count; ++k) {
        if (k >= have || std::memcmp(bytes + k * kOutputSector, written + k * kOutputSector,
                                     kOutputSector) != 0) {
            Differ(first + k, 1);
        }
    }
}

// A chunk of a damaged source read sector by sector into sourceChunk_, passing over the
// sectors the copy gave up as unreadable (they were written as zeros): false when one of the
// others does not read now.
bool ReadBack::ReadSectorsApart(std::int64_t first, std::int64_t count) {
    const std::int32_t sectorSize = range_.sectorSize;
    ImageStream& source = Source();
    for (std::int64_t k = 0; k < count; ++k) {
        if (plan_.map->StateOf(first + k) == SectorState::Unreadable) {
            continue;
        }
        source.SetPosition(range_.SourcePosition(first + k));
        if (source.Read(sourceChunk_.Data() + k * sectorSize, sectorSize) != sectorSize) {
            return false;
        }
    }
    return true;
}

void ReadBack::Differ(std::int64_t first, std::int64_t count) {
    if (result_.firstDiffering < 0) {
        result_.firstDiffering = first * kOutputSector;  // chunks come in order
    }
    result_.differing += count;
}

}  // namespace

ReadBackResult ReadBackImage(PassHost& host, const ReadBackPlan& plan) {
    ReadBack pass(host, plan);
    return pass.Run();
}

void CheckVerified(const ReadBackResult& result) {
    if (result.differing == 1) {
        throw EVerifyError(Format("Verify failed: 1 sector differs, at target byte %lld.",
                                  static_cast<long long>(result.firstDiffering)));
    }
    if (result.differing > 1) {
        throw EVerifyError(
            Format("Verify failed: %lld sectors differ, the first at target byte %lld.",
                   static_cast<long long>(result.differing),
                   static_cast<long long>(result.firstDiffering)));
    }
}

}  // namespace varnel
