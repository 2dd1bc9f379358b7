// Windows backend: a new file under a made-up name (GetTempFileNameA).
#include "platform/temporary_file.h"

// The system's API, last (see native.h).
#include "platform/windows/native.h"

namespace layer {

std::string CreateTemporaryFile(const std::string& folder) {
    char name[MAX_PATH] = {};
    if (::GetTempFileNameA(folder.empty() ? "." : folder.c_str(), "vmp", 0, name) == 0) {
        return "";
    }
    return name;
}

}  // namespace layer
