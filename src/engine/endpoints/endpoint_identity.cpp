/*
 * Tells which file or device an open stream is. A device is known by its host device number. A
 * disk file is known by its volume serial and file index. Anything else, such as a pipe, has none.
 */
#include "engine/endpoints/endpoint_identity.h"

#include "engine/endpoints/file_stream.h"

namespace varnel {

using namespace win;

std::optional<EndpointIdentity> IdentityOf(const TFileStream& stream) {
    EndpointIdentity identity;
    if (GetHostDeviceNumber(stream.Handle(), &identity.number)) {
        identity.device = true;
        return identity;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(stream.Handle()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(stream.Handle(), &info)) {
        return std::nullopt;
    }
    identity.volume = info.dwVolumeSerialNumber;
    // The two 32-bit halves are joined into one 64-bit index: high 0x1 and low 0x2 give
    // 0x100000002.
    identity.number = (ULONGLONG{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    return identity;
}

}  // namespace varnel
