#include "engine/job/copy_job.h"

#include <optional>

#include "engine/copy/copy_image.h"
#include "engine/endpoints/copy_endpoints.h"
#include "engine/job/job_plan.h"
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

    explicit Records(const CopyPlan& plan) {
        if (plan.options.verify) {
            digests.emplace(plan.layout.sectors);
        }
        if (plan.options.hash) {
            hasher.emplace();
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
};

// The pass after a complete copy: verifies the target against the digests, and hashes the
// image when the copy could not hash it as it wrote.
void ReadBack(WindowServices& window, PassHost& host, const CopyPlan& plan, const RescueMap& map,
              ImageStream& target, Records& records, CopyResult& result) {
    std::optional<ImageHasher> readBackHasher;
    if (records.hasher && !records.HashedInOrder(plan)) {
        records.hasher.reset();
        readBackHasher.emplace();
    }
    window.SecondPassStarted(plan.options.verify);
    const ReadBackResult readBack = ReadBackImage(
        host, {&plan, &map, records.digests ? &*records.digests : nullptr,
               readBackHasher ? &*readBackHasher : nullptr,
               plan.target.IsDevice() ? &static_cast<TFileStream&>(target) : nullptr});
    if (readBack.stopped) {
        result.verifyStopped = plan.options.verify;
        result.hashStopped = !plan.options.verify;
        result.readBackStoppedAt = readBack.stoppedAt;
        return;
    }
    CheckVerified(readBack);
    result.verified = plan.options.verify;
    if (readBackHasher) {
        result.sha256 = readBackHasher->Finish();
    }
}

}  // namespace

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
    if (plan_.options.verify || (records.hasher && !records.HashedInOrder(plan_))) {
        ReadBack(window, host, plan_, map, target, records, result);
        if (result.verifyStopped || result.hashStopped) {
            return;
        }
    }
    if (records.hasher) {
        result.sha256 = records.hasher->Finish();
    }
}

namespace {

// The copy on a host the caller made for it.
CopyResult RunOnHost(WindowServices& window, WindowPassHost& host, const CopyPlan& plan) {
    const std::unique_ptr<ImageStream> source = OpenCopySource(plan.source);
    const std::unique_ptr<ImageStream> target = OpenCopyTarget(plan.target);
    TargetCheck check(plan);
    RescueMap map = plan.startingMap;
    CopyResult result = CopyImage(host, plan, *source, *target, map, check.Recorder());
    if (!result.stopped) {
        check.Finish(window, host, map, *target, result);
    }
    return result;
}

}  // namespace

CopyResult RunPlannedCopy(WindowServices& window, const CopyPlan& plan) {
    WindowPassHost host(window, plan.layout.sourceSize);
    return RunOnHost(window, host, plan);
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
    return RunOnHost(window, host, plan);
}

}  // namespace varnel
