#include "engine/copy/copy_sectors.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>

#include "engine/verify/chunk_digests.h"
#include "engine/endpoints/copy_endpoints.h"
#include "engine/copy/copy_passes.h"
#include "engine/endpoints/endpoint_size.h"
#include "engine/errors.h"
#include "engine/endpoints/file_stream.h"
#include "engine/format.h"
#include "engine/job/gauge.h"
#include "engine/verify/image_hasher.h"
#include "engine/copy/map_file.h"
#include "engine/verify/read_back.h"
#include "engine/copy/rescue_map.h"
#include "engine/job/start_text.h"
#include "engine/verify/verify_text.h"
#include "engine/job/window_services.h"

namespace varnel {

namespace {

// Sets the gauge's Progress back to 0 however the copy ends.
class ProgressReset {
  public:
    explicit ProgressReset(TGauge& gauge) : gauge_(gauge) {}
    ~ProgressReset() {
        try {
            gauge_.SetProgress(0);
        } catch (...) {
            // A repaint that fails must not hide the copy's own outcome.
        }
    }
    ProgressReset(const ProgressReset&) = delete;
    ProgressReset& operator=(const ProgressReset&) = delete;

  private:
    TGauge& gauge_;
};

// Flushes the target; raises EWriteError when that fails.
void FlushTarget(TFileStream& target) {
    if (!target.Flush()) {
        throw EWriteError(Format("Cannot flush file \"%s\". %s",
                                 win::GetFullPathNameA(target.FileName()).c_str(),
                                 SystemErrorText(target.LastError()).c_str()));
    }
}

// The map a copy starts from: the one in the map file when there is one (sectors given up as
// unreadable there are tried again), or a fresh one with nothing tried.
RescueMap StartingMap(const CopyOptions& options, const MapIdentity& identity,
                      std::int64_t sectors) {
    if (options.mapPath.empty()) {
        return RescueMap(sectors);
    }
    const std::optional<std::string> text = ReadMapFile(options.mapPath);
    if (!text) {
        return RescueMap(sectors);
    }
    RescueMap map = ParseMapFile(*text, identity, options.mapPath);
    while (const auto run = map.NextRun(SectorState::Unreadable)) {
        map.Mark(run->first, run->count, SectorState::NotScraped);
    }
    return map;
}

}  // namespace

std::int64_t WholeSourceSectors(std::int64_t sourceSize, std::int32_t sectorSize,
                                std::int64_t start) {
    return sourceSize > start ? (sourceSize - start) / sectorSize : 0;
}

std::int64_t GaugeUnit(std::int64_t sourceSize) {
    std::int64_t unit = 1024;
    while (sourceSize / unit > std::numeric_limits<std::int32_t>::max()) {
        unit *= 2;
    }
    return unit;
}

CopyResult CopySectors(WindowServices& window, const std::string& sourcePath,
                       const std::string& targetPath, std::int64_t sourceSize,
                       std::int32_t sectorSize, std::int64_t startOffset,
                       const CopyOptions& options) {
    if (std::find(kSourceSectorSizes.begin(), kSourceSectorSizes.end(), sectorSize) ==
        kSourceSectorSizes.end()) {
        throw EInvalidArgument(Format("Sector size %d is not supported", sectorSize));
    }
    CheckStartOffset(startOffset);
    const CopyRange range(sourceSize, sectorSize, startOffset);
    const MapIdentity identity{win::GetFullPathNameA(sourcePath), win::GetFullPathNameA(targetPath),
                               sourceSize, sectorSize, startOffset};
    RescueMap map = StartingMap(options, identity, range.sectors);
    window.PauseRequested() = false;
    window.StopRequested() = false;

    TGauge& gauge = window.Gauge();
    gauge.SetMinValue(0);
    gauge.SetMaxValue(
        static_cast<std::int32_t>(std::max<std::int64_t>(sourceSize, 0) / GaugeUnit(sourceSize)));
    ProgressReset progressReset(gauge);

    // A resumed copy's earlier run kept no digests of what it wrote.
    if (options.verify && !options.mapPath.empty() && MapFileExists(options.mapPath)) {
        throw EMapError(
            Format("A copy that goes on from the map \"%s\" cannot be verified: "
                   "an earlier run wrote part of the target.",
                   options.mapPath.c_str()));
    }
    TFileStream source = OpenCopySource(sourcePath);
    TFileStream target = OpenCopyTarget(targetPath);
    if (options.verify && !target.CanSeek()) {
        RefuseStreamVerify(targetPath);
    }
    const auto keepMap = [&] {
        // The map never claims more than the target holds for sure.
        FlushTarget(target);
        WriteMapFile(options.mapPath, FormatMapFile(identity, map));
    };
    std::optional<ChunkDigests> digests;
    std::optional<ImageHasher> hasher;
    if (options.verify) {
        digests.emplace(range.sectors);
    }
    if (options.hash) {
        hasher.emplace();
    }
    const bool readAhead = IsDeviceEndpoint(sourcePath) && source.CanSeek();
    CopyPasses passes(window, source, target, range, map, options.readAttempts,
                      options.sparseTarget, readAhead,
                      options.mapPath.empty() ? std::function<void()>() : keepMap);
    if (digests || hasher) {
        passes.SetRecorder([&](std::int64_t first, const std::uint8_t* bytes, std::int64_t count) {
            if (digests) {
                digests->Record(first, bytes, count);
            }
            if (hasher) {
                hasher->Feed(first * 512, bytes, static_cast<std::size_t>(count * 512));
            }
        });
    }
    try {
        passes.Run();
        passes.Finish();
    } catch (...) {
        // What was written stays, on the disk, as long as the image so far; the map says how
        // far the copy came.
        try {
            passes.Finish();
        } catch (const Exception&) {
            // The copy's own failure is what the user must see.
        }
        if (target.Flush() && !options.mapPath.empty()) {
            try {
                WriteMapFile(options.mapPath, FormatMapFile(identity, map));
            } catch (const Exception&) {
                // The copy's own failure is what the user must see.
            }
        }
        throw;
    }
    FlushTarget(target);
    if (!options.mapPath.empty()) {
        WriteMapFile(options.mapPath, FormatMapFile(identity, map));
    }
    CopyResult result = passes.Result();
    if (result.stopped) {
        return result;
    }
    // The hash beside the copy holds when the copy wrote the whole image in order; otherwise
    // the image is read back for it.
    const bool hashedInOrder = hasher && hasher->InOrder() && hasher->End() == range.sectors * 512;
    if (options.verify || (hasher && !hashedInOrder)) {
        std::optional<ImageHasher> readBackHasher;
        if (hasher && !hashedInOrder) {
            hasher.reset();
            readBackHasher.emplace();
        }
        window.SecondPassStarted(options.verify);
        const ReadBackResult readBack = ReadBackImage(
            window, {targetPath, sourcePath, &range, &map, digests ? &*digests : nullptr,
                     readBackHasher ? &*readBackHasher : nullptr,
                     IsDeviceEndpoint(targetPath) ? &target : nullptr});
        if (readBack.stopped) {
            result.verifyStopped = options.verify;
            result.hashStopped = !options.verify;
            result.readBackStoppedAt = readBack.stoppedAt;
            return result;
        }
        CheckVerified(readBack);
        result.verified = options.verify;
        if (readBackHasher) {
            result.sha256 = readBackHasher->Finish();
        }
    }
    if (hasher) {
        result.sha256 = hasher->Finish();
    }
    return result;
}

}  // namespace varnel
