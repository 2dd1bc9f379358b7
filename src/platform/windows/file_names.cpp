// Windows backend: asking about a file by its name, renaming and deleting it.
#include "platform/winapi.h"

// The system's API, last (see native.h).
#include "platform/windows/native.h"

namespace win {

DWORD GetFileAttributesA(const char* fileName) {
    if (fileName == nullptr) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    const ::DWORD attributes = ::GetFileAttributesA(fileName);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return attributes;
    }
    // The layer tells folders from everything else, as its callers ask nothing more.
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FILE_ATTRIBUTE_DIRECTORY
                                                        : FILE_ATTRIBUTE_NORMAL;
}

BOOL MoveFileExA(const char* existingFileName, const char* newFileName, DWORD flags) {
    if (existingFileName == nullptr || newFileName == nullptr) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return ::MoveFileExA(existingFileName, newFileName, flags);
}

BOOL DeleteFileA(const char* fileName) {
    if (fileName == nullptr) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return ::DeleteFileA(fileName);
}

}  // namespace win
