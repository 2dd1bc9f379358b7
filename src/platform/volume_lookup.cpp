// Which volume of the device map a root "X:\" names, for the volume queries.
#include "platform/volume_lookup.h"

#include <cctype>
#include <cstring>

namespace win::backend {

std::optional<VolumeEntry> FindVolumeOfRoot(const char* rootPathName) {
    if (rootPathName == nullptr || std::strlen(rootPathName) != 3 || rootPathName[1] != ':' ||
        rootPathName[2] != '\\') {
        return std::nullopt;
    }
    const char letter =
        static_cast<char>(std::toupper(static_cast<unsigned char>(rootPathName[0])));
    if (letter < 'A' || letter > 'Z') {
        return std::nullopt;
    }
    for (const VolumeEntry& volume : CurrentDeviceMap().volumes) {
        if (volume.letter == letter) {
            return volume;
        }
    }
    return std::nullopt;
}

}  // namespace win::backend
