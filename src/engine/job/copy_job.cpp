#include "engine/job/copy_job.h"

#include <optional>

#include "engine/copy/copy_image.h"
#include "engine/copy/map_file.h"
#include "engine/endpoints/copy_endpoints.h"
#include "engine/job/job_plan.h"
#include "engine/job/open_ended_hosts.h"
#include "engine/job/window_pass_host.h"
#include "engine/job/window_services.h"
#include "engine/verify/chunk_digests.h"
#include "engine/verify/image_hasher.h"
#include "engine/verify/read_back.h"

namespace varnel {

namespace {

// What the copy keeps of the image as it writes it, for the pass after it.
struct Records {
    std::optional<ChunkDigests> digests;
    std::optional<ImageHasher> hasher;
    // The target file's own hash, where the file holds more than the image.
    std::optional<ImageHasher> fileHasher;

    explicit Records(const CopyPlan& plan) {
        if (plan.options.verify) {
            // Room for the image where its size is known; more as it comes otherwise.
            digests.emplace(plan.source.sizeKnown ? plan.layout.sectors : 0);
        }
        if (plan.options.hash) {
            hasher.emplace();
            if (plan.target.format != ImageFormat::Raw) {
                fileHasher.emplace();
            }
        }
    }

    CopyPasses::Recorder Recorder() {
        if (!digests && !hasher) {
            return {};
        }
        return [this](std::int64_t first, const std::uint8_t* bytes, std::int64_t count) {
            if (digests) {
                digests->Record(first, bytes, count);
            }
            if (hasher) {
                hasher->Feed(first * kImageSector, bytes,
                             static_cast<std::size_t>(count * kImageSector));
            }
        };
    }

    // The hash beside the copy holds when the copy wrote the whole image in order.
    bool HashedInOrder(const CopyPlan& plan) const {
        return hasher && hasher->InOrder() && hasher->End() == plan.layout.ImageBytes();
    }

    // A pass after the copy reads the target back: to verify it, to hash the image the copy
    // could not hash as it wrote, or to hash the file that holds the image.
    bool NeedReadBack(const CopyPlan& plan) const {
        return plan.options.verify || (hasher && !HashedInOrder(plan)) || fileHasher;
    }
};

// How a compressed target is written: at the plan's level, and a copy that goes on from its
// map after what the map says was written.
EncodingSettings EncodingOf(const CopyPlan& plan) {
    EncodingSettings encoding;
    encoding.level = plan.options.compressionLevel;
    if (plan.resuming) {
        encoding.goOnAfter = WrittenImageBytes(plan.startingMap);
    }
    return encoding;
}

// The plan as the copy found it: a source of unknown size ends where the copy found its end.
CopyPlan AsCopied(const CopyPlan& plan, const CopyResult& result) {
    CopyPlan copied = plan;
    if (!plan.source.sizeKnown) {
        copied.layout = plan.layout.EndingAt(result.sourcePosition);
    }
    return copied;
}

// The pass after a complete copy: verifies the target against the digests, hashes the image
// when the copy could not hash it as it wrote, and hashes a file that holds more than the image.
void ReadBack(WindowServices& window, PassHost& host, const CopyPlan& plan, const RescueMap& map,
              ImageStream& target, Records& records, CopyResult& result) {
    std::optional<ImageHasher> readBackHasher;
    if (records.hasher && !records.HashedInOrder(plan)) {
        records.hasher.reset();
        readBackHasher.emplace();
    }
    ReadBackPlan readBack;
    readBack.copy = &plan;
    readBack.map = &map;
    readBack.digests = records.digests ? &*records.digests : nullptr;
    readBack.hasher = readBackHasher ? &*readBackHasher : nullptr;
    readBack.deviceTarget = plan.target.IsDevice() ? &static_cast<TFileStream&>(target) : nullptr;
    if (records.fileHasher) {
        readBack.fileBytes = [&](std::int64_t offset, const std::uint8_t* bytes,
                                 std::size_t length) {
            records.fileHasher->Feed(offset, bytes, length);
        };
    }
    window.SecondPassStarted(plan.options.verify);
    const ReadBackResult done = ReadBackImage(host, readBack);
    if (done.stopped) {
        result.verifyStopped = plan.options.verify;
        result.hashStopped = !plan.options.verify;
        result.readBackStoppedAt = done.stoppedAt;
        return;
    }
    CheckVerified(done);
    result.verified = plan.options.verify;
    if (readBackHasher) {
        result.sha256 = readBackHasher->Finish();
    }
    if (records.fileHasher) {
        result.fileSha256 = records.fileHasher->Finish();
    }
}

}  // namespace

std::unique_ptr<ImageStream> OpenPlannedTarget(const CopyPlan& plan) {
    return OpenCopyTarget(plan.target, EncodingOf(plan));
}

std::int64_t GaugeSpan(const CopyPlan& plan) {
    // A source of unknown size: the gauge spans the compressed file.
    return plan.source.sizeKnown ? plan.layout.sourceSize : plan.source.fileSize;
}

CopyResult CopyPlanned(WindowServices& window, WindowPassHost& host, const CopyPlan& plan,
                       ImageStream& source, ImageStream& target, RescueMap& map,
                       const CopyPasses::Recorder& recorder) {
    if (plan.source.kind == EndpointKind::CompressedImageFile) {
        window.DecodingSource(ImageFormatName(plan.source.format));
    }
    std::optional<CompressedProgressHost> compressedHost;
    if (!plan.source.sizeKnown) {
        compressedHost.emplace(host, static_cast<const DecodedImageStream&>(source));
    }
    const ShownMap shown(host, map, plan.layout);
    return CopyImage(compressedHost ? static_cast<PassHost&>(*compressedHost) : host, plan, source,
                     target, map, recorder);
}

struct TargetCheck::Kept {
    explicit Kept(const CopyPlan& plan) : records(plan) {}
    Records records;
};

TargetCheck::TargetCheck(const CopyPlan& plan) : plan_(plan), kept_(std::make_unique<Kept>(plan)) {}

TargetCheck::~TargetCheck() = default;

CopyPasses::Recorder TargetCheck::Recorder() {
    return kept_->records.Recorder();
}

void TargetCheck::Finish(WindowServices& window, PassHost& host, const RescueMap& map,
                         ImageStream& target, CopyResult& result) {
    Records& records = kept_->records;
    result.imageBytesLeftOut = plan_.LeftOutBytes();
    const CopyPlan copied = AsCopied(plan_, result);
    if (records.NeedReadBack(copied)) {
        std::optional<RescaledProgressHost> rescaled;
        if (!plan_.source.sizeKnown) {
            rescaled.emplace(host, copied.layout.sourceSize, plan_.source.fileSize);
        }
        ReadBack(window, rescaled ? static_cast<PassHost&>(*rescaled) : host, copied, map, target,
                 records, result);
        if (result.verifyStopped || result.hashStopped) {
            return;
        }
    }
    if (records.hasher) {
        result.sha256 = records.hasher->Finish();
    }
}

namespace {

// The copy on a host the caller made for it, on the caller's map.
CopyResult RunOnHost(WindowServices& window, WindowPassHost& host, const CopyPlan& plan,
                     RescueMap& map) {
    const std::unique_ptr<ImageStream> source = OpenCopySource(plan.source);
    const std::unique_ptr<ImageStream> target = OpenPlannedTarget(plan);
    TargetCheck check(plan);
    // A compressed file gone on with holds its whole frames only, however far its map says.
    map.Forget(target->HeldImageBytes() / kImageSector);
    CopyResult result = CopyPlanned(window, host, plan, *source, *target, map, check.Recorder());
    if (!result.stopped) {
        check.Finish(window, host, map, *target, result);
    }
    return result;
}

}  // namespace

CopyResult RunPlannedCopy(WindowServices& window, const CopyPlan& plan) {
    RescueMap map = plan.startingMap;
    return RunPlannedCopy(window, plan, map);
}

CopyResult RunPlannedCopy(WindowServices& window, const CopyPlan& plan, RescueMap& map) {
    WindowPassHost host(window, GaugeSpan(plan));
    return RunOnHost(window, host, plan, map);
}

CopyResult CopySectors(WindowServices& window, const std::string& sourcePath,
                       const std::string& targetPath, std::int64_t sourceSize,
                       std::int32_t sectorSize, std::int64_t startOffset,
                       const CopyOptions& options) {
    // The gauge is set before anything is opened, and back at 0 however the copy ends.
    WindowPassHost host(window, sourceSize);
    const bool resuming = GoesOnFromMap(options.mapPath);
    CopyPlan plan = PlanCopy(ResolveSource(sourcePath), ResolveTarget(targetPath, {}), sourceSize,
                             sectorSize, startOffset, options, resuming);
    CheckPlan(plan);
    RescueMap map = plan.startingMap;
    return RunOnHost(window, host, plan, map);
}

}  // namespace varnel
