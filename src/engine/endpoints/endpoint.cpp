#include "engine/endpoints/endpoint.h"

#include "engine/endpoints/device_paths.h"
#include "engine/endpoints/disk_geometry.h"
#include "engine/endpoints/endpoint_size.h"
#include "engine/endpoints/file_stream.h"
#include "engine/endpoints/source_kind.h"
#include "engine/endpoints/source_target_check.h"
#include "engine/errors.h"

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
    target.size = SizeOfOpenEndpoint(stream);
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

Endpoint ResolveSource(const std::string& path) {
    Endpoint source;
    source.name = path;
    source.openPath = EndpointOpenPath(path);
    TFileStream stream(source.openPath, fmOpenReadShared);
    CheckSourceKind(stream);
    source.kind = DeviceKindOf(stream).value_or(EndpointKind::ImageFile);
    source.identity = IdentityOf(stream);
    source.size = SizeOfOpenEndpoint(stream);
    if (source.IsDevice()) {
        source.deviceSectorSize = GetDeviceSectorSize(stream);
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
        return target;
    }
    target.kind = kind.value_or(EndpointKind::ImageFile);
    target.identity = IdentityOf(*stream);
    if (target.IsDevice()) {
        DescribeDevice(target, *stream, request);
    } else if (target.kind == EndpointKind::ImageFile) {
        target.size = stream->Size();
    }
    return target;
}

}  // namespace varnel
