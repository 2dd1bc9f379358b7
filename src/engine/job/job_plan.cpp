#include "engine/job/job_plan.h"

#include <algorithm>

#include "engine/copy/map_file.h"
#include "engine/copy/map_keeper.h"
#include "engine/copy/protection_check.h"
#include "engine/endpoints/copy_endpoints.h"
#include "engine/endpoints/file_stream.h"
#include "engine/endpoints/scsi/protection_tuple.h"
#include "engine/endpoints/source_target_check.h"
#include "engine/errors.h"
#include "engine/format.h"
#include "engine/job/compressed_plan.h"
#include "engine/job/device_question.h"
#include "engine/job/file_apart.h"
#include "engine/job/start_text.h"
#include "engine/job/target_fit.h"
#include "engine/job/window_services.h"
#include "engine/verify/verify_text.h"

namespace varnel {

namespace {

// Holes only ever go into a file that was empty: anything else keeps old bytes there.
bool SparseTarget(const CopyPlan& plan, bool wanted) {
    const Endpoint& target = plan.target;
    return wanted && !plan.resuming && target.format == ImageFormat::Raw &&
           (target.kind == EndpointKind::NewImageFile ||
            (target.kind == EndpointKind::ImageFile && target.size == 0));
}

void CheckStreamTarget(const CopyPlan& plan) {
    if (!plan.target.IsStream()) {
        return;
    }
    if (!plan.options.mapPath.empty()) {
        // What went into a pipe cannot be written again or gone on from later.
        throw EMapError(
            Format("A copy into the stream \"%s\" cannot go on later, so it keeps no "
                   "map.",
                   plan.target.name.c_str()));
    }
    if (plan.options.verify) {
        // What went into a pipe cannot be read back.
        RefuseStreamVerify(plan.target.name);
    }
}

void CheckMountedTarget(const CopyPlan& plan) {
    if (plan.target.facts) {
        CheckUnmountable(plan.target.FullName(), *plan.target.facts);
    }
}

// One of the sizes a user may choose, or the source's own.
void CheckSectorSize(std::int32_t sectorSize, const Endpoint& source) {
    const bool own = source.kind == EndpointKind::PassThroughDisk &&
                     sectorSize == PassThroughSectorSize(source.passThrough->capacity.blockLength);
    if (!own && std::find(kSourceSectorSizes.begin(), kSourceSectorSizes.end(), sectorSize) ==
                    kSourceSectorSizes.end()) {
        throw EInvalidArgument(Format("Sector size %d is not supported", sectorSize));
    }
}

void CheckResumedVerify(const CopyPlan& plan) {
    // A resumed copy's earlier run kept no digests of what it wrote.
    if (plan.options.verify && plan.resuming) {
        throw EMapError(
            Format("A copy that goes on from the map \"%s\" cannot be verified: "
                   "an earlier run wrote part of the target.",
                   plan.options.mapPath.c_str()));
    }
}

// The sector size of a copy, and what the job found of it where the user did not name it.
struct SectorSizeChoice {
    std::int32_t size = 512;
    std::string found;
};

// What the first sectors from the start offset tell of T10 protection tuples at 520 bytes.
ProtectionSample SampleSource(const Endpoint& source, std::int64_t startOffset) {
    const SectorLayout layout(source.size, static_cast<std::int32_t>(kProtectedSectorBytes),
                              startOffset);
    const std::int64_t sectors = std::min(kProtectionSampleSectors, layout.sectors);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(sectors * layout.sectorSize));
    try {
        const std::unique_ptr<ImageStream> stream = OpenCopySource(source);
        stream->SetPosition(startOffset);
        const auto length = static_cast<std::int32_t>(bytes.size());
        if (stream->Read(bytes.data(), length) != length) {
            return {};  // a source that cannot be read there tells nothing
        }
    } catch (const EFOpenError&) {
        return {};
    }
    return SampleProtection(bytes.data(), sectors);
}

SectorSizeChoice ChooseSectorSize(const JobInputs& inputs, const Endpoint& source,
                                  std::int64_t startOffset) {
    if (source.kind == EndpointKind::PassThroughDisk) {
        const std::uint32_t blockLength = source.passThrough->capacity.blockLength;
        const std::int32_t own = PassThroughSectorSize(blockLength);
        const bool auto_ = inputs.SectorSize == kSectorSizeAuto;
        if (inputs.SectorSizeNamed && !auto_ && inputs.SectorSize != own) {
            throw EInvalidArgument(
                Format("Disk \"%s\" has sectors of %u bytes: it is copied "
                       "with its own, not with sectors of %d bytes.",
                       source.FullName().c_str(), blockLength, inputs.SectorSize));
        }
        return {own,
                inputs.SectorSizeNamed && !auto_
                    ? ""
                    : Format("Sector size %d, the disk's own (%u-byte blocks).", own, blockLength)};
    }
    if (inputs.SectorSize != kSectorSizeAuto) {
        return {inputs.SectorSize, ""};
    }
    if (SampleSource(source, startOffset).Carries()) {
        return {520, "Sector size 520: the source's sectors carry T10 protection information."};
    }
    return {512,
            "Sector size 512: the source's sectors carry no T10 protection information at "
            "520 bytes."};
}

// A disk or volume must take the whole image, or the image without an end that is unused, where
// the source states its size.
void CheckTargetTakesImage(CopyPlan& plan) {
    if (!plan.target.IsDevice() || !plan.source.sizeKnown) {
        return;
    }
    const std::int64_t needed = plan.layout.ImageBytes();
    if (plan.target.size < needed) {
        FitToTarget(plan,
                    Format("Target \"%s\" is too small: the image needs %s, "
                           "the target holds %s",
                           plan.target.FullName().c_str(), DeviceSizeText(needed, "bytes").c_str(),
                           DeviceSizeText(plan.target.size, "bytes").c_str()));
    }
}

// The map file is a file of its own: neither the source nor the target.
void CheckMapIsApart(const CopyPlan& plan) {
    const std::string& mapPath = plan.options.mapPath;
    if (mapPath.empty() || !MapFileExists(mapPath)) {
        return;
    }
    // One that cannot be opened: reading it says why not.
    if (const Endpoint* endpoint = EndpointAt(mapPath, plan)) {
        throw EMapError(Format("The map \"%s\" is the %s; give the map a name of its own.",
                               win::GetFullPathNameA(mapPath).c_str(),
                               EndpointWord(*endpoint, plan)));
    }
}

// A copy that goes on from its map starts from the map's sectors, when the map belongs to this
// copy and the target still holds what the map says was written.
void TakeStartingMap(CopyPlan& plan) {
    if (!plan.resuming) {
        return;
    }
    plan.startingMap = StartingMap(plan.options.mapPath, MapIdentityOf(plan), plan.layout.sectors);
    const std::int64_t written = WrittenImageBytes(plan.startingMap);
    const bool file = plan.target.kind == EndpointKind::ImageFile;
    if (file && plan.target.size < written) {
        throw EMapError(Format(
            "The map \"%s\" says %lld bytes of the image were written, but "
            "\"%s\" holds %lld: it was cut short or made anew since. Delete "
            "the map to start the copy anew.",
            win::GetFullPathNameA(plan.options.mapPath).c_str(), static_cast<long long>(written),
            plan.target.FullName().c_str(), static_cast<long long>(plan.target.size)));
    }
    if (plan.target.kind == EndpointKind::CompressedImageFile) {
        GoOnInOrder(plan.startingMap);
    }
}

}  // namespace

bool GoesOnFromMap(const std::string& mapPath) {
    return !mapPath.empty() && MapFileExists(mapPath);
}

CopyPlan PlanCopy(Endpoint source, Endpoint target, std::int64_t sourceSize,
                  std::int32_t sectorSize, std::int64_t startOffset, CopyOptions options,
                  bool resuming) {
    // The settings are checked as they are read: the layout and the map rest on them.
    CheckSectorSize(sectorSize, source);
    CheckStartOffset(startOffset);
    CopyPlan plan;
    plan.source = std::move(source);
    plan.target = std::move(target);
    plan.layout = SectorLayout(sourceSize, sectorSize, startOffset, options.sectorData);
    plan.resuming = resuming;
    plan.options = std::move(options);
    plan.options.sparseTarget = SparseTarget(plan, plan.options.sparseTarget);
    plan.startingMap = RescueMap(plan.layout.sectors);
    plan.checkProtection =
        MayCarryProtection(plan.layout) && SampleSource(plan.source, startOffset).Carries();
    return plan;
}

std::optional<CopyPlan> PlanJob(const JobInputs& inputs) {
    Endpoint source = ResolveSource(inputs.SourcePath, {.passThrough = inputs.PassThrough});
    const bool resuming = GoesOnFromMap(inputs.MapPath);
    // A copy that goes on keeps its target file as it is: emptying it would throw away what
    // was copied.
    Endpoint target =
        ResolveTarget(inputs.TargetPath,
                      {.createFile = inputs.TargetIsFile, .keepFile = resuming, .source = &source});
    if (inputs.SectorSize == 0) {
        return std::nullopt;
    }
    const std::int64_t startOffset = StrToInt64(inputs.StartText);
    const SectorSizeChoice sectorSize = ChooseSectorSize(inputs, source, startOffset);
    const std::int64_t sourceSize = source.size;
    CopyPlan plan =
        PlanCopy(std::move(source), std::move(target), sourceSize, sectorSize.size, startOffset,
                 CopyOptions{inputs.ReadAttempts, inputs.MapPath, inputs.SparseFile, inputs.Verify,
                             inputs.Hash, inputs.DataInSector, inputs.CompressionLevel},
                 resuming);
    plan.sectorSizeFound = sectorSize.found;
    return plan;
}

void CheckPlan(CopyPlan& plan) {
    CheckTargetIsNotSource(plan.source, plan.target);
    CheckStreamTarget(plan);
    CheckCompressedPlan(plan);
    CheckMapIsApart(plan);
    CheckMountedTarget(plan);
    CheckResumedVerify(plan);
    CheckTargetTakesImage(plan);
    TakeStartingMap(plan);
}

}  // namespace varnel
