#include "engine/endpoints/endpoint.h"

#include <exception>

#include "engine/endpoints/device_paths.h"
#include "engine/endpoints/disk_geometry.h"
#include "engine/endpoints/endpoint_size.h"
#include "engine/endpoints/file_stream.h"
#include "engine/endpoints/image_file_format.h"
#include "engine/endpoints/source_kind.h"
#include "engine/endpoints/source_target_check.h"
#include "engine/errors.h"
#include "engine/format.h"

namespace varnel {

using namespace win;

namespace {

// A disk or volume of the device namespace by the form of the path it is opened by; a device
// named by its system name by what the system says of it; nothing for anything else.
std::optional<EndpointKind> DeviceKindOf(const TFileStream& stream) {
    std::string driveStem;
    std::string devicePrefix;
    InitDeviceNames(driveStem, devicePrefix);
    if (IsPhysicalDiskPath(stream.FileName(), driveStem)) {
        return EndpointKind::Disk;
    }
    if (IsDevicePath(stream.FileName(), devicePrefix)) {
        return EndpointKind::Volume;
    }
    if (!GetHostDeviceNumber(stream.Handle(), nullptr)) {
        return std::nullopt;
    }
    DeviceFacts facts;
    return GetDeviceFacts(stream.FileName(), "", &facts) && facts.isPartition ? EndpointKind::Volume
                                                                              : EndpointKind::Disk;
}

// What a target that is open for reading is; nothing for a file.
std::optional<EndpointKind> TargetKindOf(const TFileStream& stream) {
    switch (GetFileType(stream.Handle())) {
        case FILE_TYPE_CHAR:
            return EndpointKind::CharacterDevice;
        case FILE_TYPE_PIPE:
            return EndpointKind::Pipe;
        default:
            return DeviceKindOf(stream);
    }
}

// The size a disk gives through its driver; nothing when the driver gives it none (a disk of
// sectors it does not serve) or refuses to tell.
std::optional<std::int64_t> DriverSize(TFileStream& stream, std::exception_ptr& refusal) {
    try {
        const std::int64_t size = SizeOfOpenEndpoint(stream);
        return size > 0 ? std::optional<std::int64_t>(size) : std::nullopt;
    } catch (const EDeviceError&) {
        refusal = std::current_exception();
        return std::nullopt;
    }
}

// What the disk answers to SCSI commands sent past its driver: nothing when it takes none (or
// the program may not send them).
std::optional<PassThroughFacts> AskPastTheDriver(const std::string& openPath) {
    try {
        TFileStream device(openPath, fmOpenReadWriteShared);
        return ProbePassThrough(device);
    } catch (const EFOpenError&) {
        return std::nullopt;
    }
}

// A disk source as its driver serves it, or past it when it must or is asked to be.
void ResolveDiskSource(Endpoint& source, TFileStream& stream, const SourceRequest& request) {
    std::exception_ptr refusal;
    const std::optional<std::int64_t> size =
        request.passThrough ? std::nullopt : DriverSize(stream, refusal);
    if (size) {
        source.size = *size;
        source.deviceSectorSize = GetDeviceSectorSize(stream);
        return;
    }
    source.passThrough = AskPastTheDriver(source.openPath);
    if (source.passThrough) {
        source.kind = EndpointKind::PassThroughDisk;
        source.size = source.passThrough->capacity.SizeBytes();
        source.deviceSectorSize =
            static_cast<std::int32_t>(source.passThrough->capacity.blockLength);
        return;
    }
    if (request.passThrough) {
        throw EDeviceError(
            Format("Disk \"%s\" cannot be read past its driver: it answers no SCSI "
                   "commands (or this program may not send them).",
                   GetFullPathNameA(source.openPath).c_str()));
    }
    if (refusal) {
        std::rethrow_exception(refusal);
    }
    source.size = 0;  // an empty drive, such as a card reader without a card
}

// A disk target of sectors that are no whole number of 512-byte sectors cannot take an image.
void RefuseSpecialDiskTarget(const Endpoint& target) {
    const std::optional<PassThroughFacts> facts = AskPastTheDriver(target.openPath);
    if (facts && facts->capacity.blockLength % 512 != 0) {
        throw EDeviceError(
            Format("Target \"%s\" has sectors of %u bytes: this program writes "
                   "images of 512-byte sectors only, so it cannot write that disk.",
                   target.FullName().c_str(), static_cast<unsigned>(facts->capacity.blockLength)));
    }
}

// The target's open for reading; nothing when there is nothing of that name (yet) to open.
std::optional<TFileStream> OpenExisting(const std::string& openPath, bool createFile) {
    try {
        return TFileStream(openPath, fmOpenReadShared);
    } catch (const EFOpenError&) {
        if (!createFile) {
            throw;
        }
        return std::nullopt;  // creating it says why not, if it cannot be made
    }
}

// A disk or volume target: its size, its own sector size and what the question tells of it.
// One that something else holds is refused now; one with mounted file systems is claimed only
// once the user allowed them to be unmounted.
void DescribeDevice(Endpoint& target, TFileStream& stream, const TargetRequest& request) {
    std::exception_ptr refusal;
    const std::optional<std::int64_t> size = target.kind == EndpointKind::Disk
                                                 ? DriverSize(stream, refusal)
                                                 : SizeOfOpenEndpoint(stream);
    if (!size && target.kind == EndpointKind::Disk) {
        RefuseSpecialDiskTarget(target);
        if (refusal) {
            std::rethrow_exception(refusal);
        }
    }
    target.size = size.value_or(0);
    target.deviceSectorSize = GetDeviceSectorSize(stream);
    DeviceFacts facts;
    if (!GetDeviceFacts(target.openPath, request.source ? request.source->name : "", &facts)) {
        facts = DeviceFacts{};
    }
    facts.sizeBytes = target.size;
    if (facts.mounts.empty()) {
        stream.CheckDeviceClaim();
    }
    target.facts = std::move(facts);
}

// Makes a new image file, after the file of that name (if any) was found not to be the source.
void CreateImageFile(Endpoint& target, std::optional<TFileStream>& existing,
                     const TargetRequest& request) {
    target.kind = EndpointKind::NewImageFile;
    if (existing) {
        target.identity = IdentityOf(*existing);
        existing.reset();
        if (request.source != nullptr) {
            CheckTargetIsNotSource(*request.source, target);
        }
    }
    const TFileStream created(target.openPath, fmCreate);
    target.identity = IdentityOf(created);
    target.size = 0;
}

}  // namespace

std::string Endpoint::FullName() const {
    return kind == EndpointKind::StandardOutput ? kStandardOutputName : GetFullPathNameA(name);
}

Endpoint ResolveSource(const std::string& path, const SourceRequest& request) {
    Endpoint source;
    source.name = path;
    source.openPath = EndpointOpenPath(path);
    TFileStream stream(source.openPath, fmOpenReadShared);
    CheckSourceKind(stream);
    source.kind = DeviceKindOf(stream).value_or(EndpointKind::ImageFile);
    source.identity = IdentityOf(stream);
    if (source.kind == EndpointKind::Disk) {
        ResolveDiskSource(source, stream, request);
        return source;
    }
    if (request.passThrough) {
        throw EDeviceError(Format("\"%s\" is no disk: only a disk can be read past its driver.",
                                  GetFullPathNameA(source.openPath).c_str()));
    }
    source.size = SizeOfOpenEndpoint(stream);
    if (source.IsDevice()) {
        source.deviceSectorSize = GetDeviceSectorSize(stream);
    } else {
        DescribeSourceFile(source, stream);
    }
    return source;
}

Endpoint ResolveTarget(const std::string& path, const TargetRequest& request) {
    Endpoint target;
    target.name = path;
    if (path == kStandardOutputTarget) {
        target.kind = EndpointKind::StandardOutput;
        target.openPath = path;
        target.identity = IdentityOf(TFileStream(GetStdHandle(STD_OUTPUT_HANDLE), path));
        return target;
    }
    target.openPath = EndpointOpenPath(path);
    std::optional<TFileStream> stream = OpenExisting(target.openPath, request.createFile);
    const std::optional<EndpointKind> kind = stream ? TargetKindOf(*stream) : std::nullopt;
    if (!kind && request.createFile && !(stream && request.keepFile)) {
        CreateImageFile(target, stream, request);
        if (request.keepFile) {
            target.kind = EndpointKind::ImageFile;  // a file to go on in, which was missing
        }
        DescribeTargetFile(target);
        return target;
    }
    target.kind = kind.value_or(EndpointKind::ImageFile);
    target.identity = IdentityOf(*stream);
    if (target.IsDevice()) {
        DescribeDevice(target, *stream, request);
    } else if (target.kind == EndpointKind::ImageFile) {
        target.size = stream->Size();
        DescribeTargetFile(target);
    }
    return target;
}

}  // namespace varnel
