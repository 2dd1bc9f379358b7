// Windows backend: GetFullPathNameA.
#include "platform/device_names.h"
#include "platform/winapi.h"

// The system's API, last (see native.h).
#include "platform/windows/native.h"

namespace win {

std::string GetFullPathNameA(const std::string& fileName) {
    // Empty names and device-namespace paths are returned as given, without resolving.
    if (fileName.empty() || backend::IsDeviceNamespacePath(fileName)) {
        return fileName;
    }
    std::string full(MAX_PATH, '\0');
    // When the buffer is too small, the call returns the size it needs, terminator included, so
    // the second attempt fits: a 300-character result first returns 301, then 300. Failure or two
    // misses return the name unchanged.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const ::DWORD length = ::GetFullPathNameA(
            fileName.c_str(), static_cast<::DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) {
            return fileName;
        }
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.assign(length, '\0');
    }
    return fileName;
}

}  // namespace win
