/*
 * Sorts a target name into a TargetKind: the standard output name and device names are recognised
 * by name alone, any other name by the type of handle a read-only open gets, and a name that
 * cannot be opened falls back to File.
 */
#include "engine/endpoints/target_kind.h"

#include "engine/endpoints/endpoint_size.h"
#include "engine/errors.h"
#include "engine/endpoints/file_stream.h"

namespace varnel {

using namespace win;

TargetKind TargetKindOf(const std::string& path) {
    if (path == kStandardOutputTarget) {
        return TargetKind::StandardOutput;
    }
    if (IsDeviceEndpoint(path)) {
        return TargetKind::Device;
    }
    try {
        const TFileStream probe(path, fmOpenReadShared);
        switch (GetFileType(probe.Handle())) {
            case FILE_TYPE_CHAR:
                return TargetKind::CharacterDevice;
            case FILE_TYPE_PIPE:
                return TargetKind::Pipe;
            default:
                // A disk-type handle that has a host device number is a device reached by its file
                // name; without one it is a plain file.
                return GetHostDeviceNumber(probe.Handle(), nullptr) ? TargetKind::Device
                                                                    : TargetKind::File;
        }
    } catch (const EFOpenError&) {
        return TargetKind::File;
    }
}

}  // namespace varnel
