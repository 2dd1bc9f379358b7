// A handle of the layer that is closed when it goes, and the open calls the tests make.
#pragma once

#include <string>

#include "platform/device_claim.h"
#include "platform/unique_handle.h"
#include "platform/winapi.h"

namespace varnel {

// A handle of the layer that a test opened, closed when it goes.
using ScopedHandle = win::UniqueHandle;

// CreateFileA with both shares and FILE_ATTRIBUTE_NORMAL plus `flags`.
inline win::HANDLE OpenShared(const std::string& path, win::DWORD access, win::DWORD disposition,
                              win::DWORD flags = 0) {
    return win::CreateFileA(path.c_str(), access, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                            nullptr, disposition, win::FILE_ATTRIBUTE_NORMAL | flags, 0);
}

// An existing disk or volume opened for reading and writing and claimed, as a copy's target
// is; INVALID_HANDLE_VALUE with the claim's or the open's error when that is refused.
inline win::HANDLE OpenClaimed(const std::string& path) {
    const win::HANDLE handle =
        OpenShared(path, win::GENERIC_READ | win::GENERIC_WRITE, win::OPEN_EXISTING);
    if (handle < 0 || layer::ClaimDevice(handle)) {
        return handle;
    }
    const win::DWORD error = win::GetLastError();
    win::CloseHandle(handle);
    win::SetLastError(error);
    return win::INVALID_HANDLE_VALUE;
}

}  // namespace varnel
