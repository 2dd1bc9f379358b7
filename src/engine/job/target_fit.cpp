/*
 * Decides whether an image may go to a disk or volume target smaller than it and, when it may,
 * cuts the plan to the target's end. FitToTarget asks Judge, which uses one ImageReader to read
 * the image's head for a partition table. When that head cannot be read or holds no table,
 * JudgeTail checks every byte past the target's end instead. A verdict that fits is stored in the
 * plan beside the uncut layout; FitFinding and FitLine only turn that stored fit, or the copy's
 * result, into text.
 */
#include "engine/job/target_fit.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "engine/copy/partition_fit.h"
#include "engine/endpoints/copy_endpoints.h"
#include "engine/errors.h"
#include "engine/format.h"
#include "engine/job/device_question.h"
#include "platform/aligned_buffer.h"

namespace varnel {

namespace {

// Reads whole image sectors from the source as the copy cuts them.
class ImageReader {
  public:
    // The buffer holds one chunk of source sectors at their full sectorSize, which may exceed an
    // image sector, so no Read may ask for more than kChunkSectors.
    ImageReader(const Endpoint& source, const SectorLayout& layout)
        : stream_(OpenCopySource(source)),
          layout_(layout),
          buffer_(static_cast<std::size_t>(kChunkSectors * layout.sectorSize), kAlignment) {}

    // Sectors [first, first + count), at most kChunkSectors, cut to 512 bytes each into the
    // reader's buffer; nothing when the source does not deliver them all, and then the source
    // byte where the read failed.
    const std::uint8_t* Read(std::int64_t first, std::int64_t count, std::int64_t& failedAt) {
        const std::int64_t position = layout_.SourcePosition(first);
        const auto length = static_cast<std::int32_t>(count * layout_.sectorSize);
        stream_->SetPosition(position);
        const std::int32_t got = stream_->Read(buffer_.Data(), length);
        if (got != length) {
            // A read that fails outright may return a negative count; clamping it to 0 puts
            // failedAt where the read began. A read at 4096 that returns 1024 bytes fails at 5120.
            failedAt = position + std::max(got, 0);
            return nullptr;
        }
        // The sectors are cut in place, so the first count × kImageSector bytes of the buffer are
        // the image's bytes.
        CutSectors(buffer_.Data(), buffer_.Data(), count, layout_);
        return buffer_.Data();
    }

    // Why the last read failed, as messages give it.
    std::string FailureText() const {
        // A short read with no system error means the source ran out, not that it failed.
        return stream_->LastError() == win::ERROR_SUCCESS ? "The source ends there"
                                                          : stream_->LastErrorText();
    }

  private:
    static constexpr std::size_t kAlignment = 4096;

    std::unique_ptr<ImageStream> stream_;
    const SectorLayout& layout_;
    AlignedBuffer buffer_;
};

// The image's first bytes, as many as a partition table needs; nothing when they cannot be
// read (the bytes past the target's end decide then).
std::optional<std::vector<std::uint8_t>> ReadHead(ImageReader& reader, const SectorLayout& layout) {
    // A tiny image gives fewer sectors than a table needs, so the head never runs past the image.
    const std::int64_t sectors = std::min(kPartitionTableBytes / kImageSector, layout.sectors);
    std::vector<std::uint8_t> head(static_cast<std::size_t>(sectors * kImageSector));
    for (std::int64_t first = 0; first < sectors; first += kChunkSectors) {
        const std::int64_t count = std::min(kChunkSectors, sectors - first);
        std::int64_t failedAt = 0;
        const std::uint8_t* bytes = reader.Read(first, count, failedAt);
        if (bytes == nullptr) {
            return std::nullopt;
        }
        std::copy_n(bytes, count * kImageSector, head.begin() + first * kImageSector);
    }
    return head;
}

// The verdict of the bytes past the target's end: unused when every one is zero.
PartitionFit JudgeTail(ImageReader& reader, const SectorLayout& layout,
                       std::int64_t targetSectors) {
    for (std::int64_t first = targetSectors; first < layout.sectors; first += kChunkSectors) {
        const std::int64_t count = std::min(kChunkSectors, layout.sectors - first);
        std::int64_t failedAt = 0;
        const std::uint8_t* bytes = reader.Read(first, count, failedAt);
        if (bytes == nullptr) {
            return {false,
                    Format("the image past the target's end cannot be read at source byte "
                           "%lld (%s), so it is not known to be unused",
                           static_cast<long long>(failedAt), reader.FailureText().c_str()),
                    {}};
        }
        const std::uint8_t* const end = bytes + count * kImageSector;
        // For a chunk starting at sector 1000 whose first non-zero byte is at offset 3, the
        // message names image byte 1000 × kImageSector + 3.
        const std::uint8_t* nonZero = std::find_if(bytes, end, [](std::uint8_t b) { return b; });
        if (nonZero != end) {
            return {false,
                    Format("the image holds data past the target's end, first at image byte "
                           "%lld",
                           static_cast<long long>(first * kImageSector + (nonZero - bytes))),
                    {}};
        }
    }
    // Everything from the target's end on is left out: an image of 1000 sectors on a target of 990
    // leaves out 10 × kImageSector bytes.
    const std::int64_t leftOut = (layout.sectors - targetSectors) * kImageSector;
    return {true,
            Format("the image has no partition table, and its last %s, past the target's end, "
                   "hold only zeros",
                   DeviceSizeText(leftOut, "bytes").c_str()),
            {}};
}

PartitionFit Judge(const CopyPlan& plan, std::int64_t targetSectors) {
    ImageReader reader(plan.source, plan.layout);
    // The same reader serves both steps. A head that reads but yields no table verdict still falls
    // through to the tail check.
    if (const auto head = ReadHead(reader, plan.layout)) {
        if (auto byTable = FitByPartitionTable(*head, plan.layout.sectors, targetSectors)) {
            return std::move(*byTable);
        }
    }
    return JudgeTail(reader, plan.layout, targetSectors);
}

}  // namespace

void FitToTarget(CopyPlan& plan, const std::string& tooSmall) {
    // This rounds down, so a partial last sector of the target is never used.
    const std::int64_t targetSectors = plan.target.size / kImageSector;
    if (targetSectors == 0) {
        throw EDeviceError(tooSmall);  // an empty drive: nothing of the image fits
    }
    PartitionFit verdict = Judge(plan, targetSectors);
    if (!verdict.fits) {
        throw EDeviceError(tooSmall + "; " + verdict.reason);
    }
    // The uncut layout is kept in fit before the layout is cut; a plan made again after unmounting
    // starts from it.
    plan.fit = TargetFit{plan.layout, std::move(verdict.reason), std::move(verdict.patches)};
    plan.layout = plan.layout.EndingAt(plan.layout.SourcePosition(targetSectors));
    // The starting map is rebuilt for the cut sector count, so it holds no sector past the
    // target's end.
    plan.startingMap = RescueMap(plan.layout.sectors);
}

std::string FitFinding(const CopyPlan& plan) {
    if (!plan.fit) {
        return "";
    }
    return Format(
        "Target \"%s\" holds %s, less than the image's %s; the image is written "
        "without its end: %s.",
        plan.target.FullName().c_str(), DeviceSizeText(plan.target.size, "bytes").c_str(),
        DeviceSizeText(plan.fit->image.ImageBytes(), "bytes").c_str(), plan.fit->reason.c_str());
}

std::string FitLine(const CopyResult& result) {
    if (result.imageBytesLeftOut == 0) {
        return "";
    }
    return Format(
        "\nThe last %lld bytes of the image, which are unused, were left out: the "
        "target is smaller.",
        static_cast<long long>(result.imageBytesLeftOut));
}

}  // namespace varnel
