#include "engine/endpoints/copy_endpoints.h"

#include "engine/endpoints/decoded_image_stream.h"
#include "engine/endpoints/endpoint_size.h"
#include "engine/endpoints/pass_through_disk.h"
#include "engine/endpoints/vhd_image_stream.h"
#include "engine/errors.h"
#include "engine/format.h"

namespace varnel {

using namespace win;

namespace {

// A disk or volume is read and written past the system's cache, where it allows that: the copy
// moves large blocks itself, and the cache would only copy every byte once more. One that
// does not allow it is opened as a file is; one that cannot be opened at all says why.
TFileStream OpenDirectWhereDevice(const Endpoint& endpoint, std::uint16_t mode) {
    if (endpoint.IsDevice()) {
        try {
            return TFileStream(endpoint.openPath, mode, FILE_FLAG_NO_BUFFERING);
        } catch (const EFOpenError&) {
        }
    }
    return TFileStream(endpoint.openPath, mode);
}

// Refuses the open stream when it is not what the endpoint was resolved to. A file may grow or
// shrink in between; a device that changed size is another one.
void CheckResolved(TFileStream& stream, const Endpoint& endpoint) {
    if (!endpoint.identity) {
        return;
    }
    if (IdentityOf(stream) != endpoint.identity ||
        (endpoint.identity->device && SizeOfOpenEndpoint(stream) != endpoint.size)) {
        throw EFOpenError(
            Format("Cannot open file \"%s\". It leads elsewhere than when it "
                   "was measured before the copy; nothing was copied",
                   GetFullPathNameA(stream.FileName()).c_str()));
    }
}

// A pass-through disk is opened for the SCSI commands, which need reading and writing; its
// driver does not take the writes of a handle that has not claimed it. It must still answer
// with the capacity it had.
std::unique_ptr<ImageStream> OpenPassThroughSource(const Endpoint& source) {
    TFileStream device(source.openPath, fmOpenReadWriteShared);
    const std::optional<PassThroughFacts> facts = ProbePassThrough(device);
    if (IdentityOf(device) != source.identity || !facts ||
        facts->capacity.SizeBytes() != source.size) {
        throw EFOpenError(
            Format("Cannot open file \"%s\". It leads elsewhere than when it "
                   "was measured before the copy; nothing was copied",
                   GetFullPathNameA(source.openPath).c_str()));
    }
    return std::make_unique<PassThroughStream>(std::move(device), *facts);
}

}  // namespace

std::unique_ptr<ImageStream> OpenCopySource(const Endpoint& source) {
    if (source.kind == EndpointKind::PassThroughDisk) {
        return OpenPassThroughSource(source);
    }
    TFileStream stream = OpenDirectWhereDevice(source, fmOpenReadShared);
    CheckResolved(stream, source);
    if (source.kind == EndpointKind::CompressedImageFile) {
        return std::make_unique<DecodedImageStream>(std::move(stream));
    }
    return std::make_unique<TFileStream>(std::move(stream));
}

std::unique_ptr<ImageStream> OpenCopyTarget(const Endpoint& target,
                                            const EncodingSettings& encoding) {
    switch (target.kind) {
        case EndpointKind::StandardOutput:
            return std::make_unique<TFileStream>(GetStdHandle(STD_OUTPUT_HANDLE),
                                                 kStandardOutputName);
        case EndpointKind::Pipe:
            return std::make_unique<TFileStream>(target.openPath, fmOpenWriteShared);
        default: {
            // An image file is the copy's alone while it writes it: a second job into it is
            // refused, not mixed in.
            const bool file = target.kind == EndpointKind::ImageFile ||
                              target.kind == EndpointKind::NewImageFile ||
                              target.kind == EndpointKind::CompressedImageFile;
            TFileStream stream = OpenDirectWhereDevice(
                target, file ? fmOpenReadWriteDenyWrite : fmOpenReadWriteShared);
            CheckResolved(stream, target);
            if (target.kind == EndpointKind::CompressedImageFile) {
                return std::make_unique<EncodedImageStream>(std::move(stream), target.format,
                                                            encoding);
            }
            if (target.format == ImageFormat::Vhd) {
                return std::make_unique<VhdImageStream>(std::move(stream));
            }
            // Only now, after the user's Yes, is a disk or volume claimed for this program.
            stream.ClaimDevice();
            return std::make_unique<TFileStream>(std::move(stream));
        }
    }
}

}  // namespace varnel
