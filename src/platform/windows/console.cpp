// Windows backend: the handles of the standard streams and the question whether a handle is
// a console.
#include "platform/winapi.h"

// The system's API, last (see native.h).
#include "platform/windows/native.h"

namespace win {

HANDLE GetStdHandle(DWORD stdHandle) {
    if (stdHandle != STD_INPUT_HANDLE && stdHandle != STD_OUTPUT_HANDLE &&
        stdHandle != STD_ERROR_HANDLE) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_HANDLE_VALUE;
    }
    return reinterpret_cast<HANDLE>(::GetStdHandle(stdHandle));
}

BOOL GetConsoleMode(HANDLE console, DWORD* mode) {
    if (mode == nullptr) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *mode = 0;
    ::DWORD value = 0;
    if (!::GetConsoleMode(reinterpret_cast<::HANDLE>(console), &value)) {
        return FALSE;
    }
    *mode = value;
    return TRUE;
}

}  // namespace win
