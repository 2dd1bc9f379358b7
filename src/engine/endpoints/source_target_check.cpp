#include "engine/endpoints/source_target_check.h"

#include <optional>

#include "engine/endpoints/device_paths.h"
#include "engine/endpoints/endpoint.h"
#include "engine/endpoints/file_stream.h"
#include "engine/errors.h"
#include "engine/format.h"

namespace varnel {

using namespace win;

namespace {

// The identity of the file at `path`; nothing when it cannot be opened.
std::optional<EndpointIdentity> IdentityOfFile(const std::string& path) {
    try {
        const TFileStream stream(path, fmOpenReadShared);
        return IdentityOf(stream);
    } catch (const EFOpenError&) {
        return std::nullopt;
    }
}

bool InDeviceNamespace(const Endpoint& endpoint) {
    std::string driveStem;
    std::string devicePrefix;
    InitDeviceNames(driveStem, devicePrefix);
    return IsDevicePath(endpoint.openPath, devicePrefix);
}

}  // namespace

void CheckTargetIsNotSource(const Endpoint& source, const Endpoint& target,
                            const std::string& deviceTree) {
    if (!target.identity || !source.identity) {
        return;
    }
    if (*source.identity == *target.identity) {
        // One disk or volume chosen as both by its device name is the user's choice; a file, or
        // a second name of a device, is a mistake that would destroy the source.
        if (!(InDeviceNamespace(source) && InDeviceNamespace(target))) {
            throw EFCreateError(Format("\"%s\" is the source; it cannot be the target as well.",
                                       target.FullName().c_str()));
        }
        return;
    }
    if (source.identity->device && !target.identity->device) {
        const std::string backing = GetLoopBackingFile(deviceTree, source.identity->number);
        if (!backing.empty() && IdentityOfFile(backing) == target.identity) {
            throw EFCreateError(
                Format("\"%s\" holds the data of the source \"%s\"; it cannot be the target.",
                       target.FullName().c_str(), GetFullPathNameA(source.openPath).c_str()));
        }
    }
}

}  // namespace varnel
