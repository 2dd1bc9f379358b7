// Windows backend: the thread's last error and the system's texts for error codes.
#include "platform/winapi.h"

// The system's API, last (see native.h).
#include "platform/windows/native.h"

namespace win {
namespace {

constexpr std::size_t kMaxMessageBytes = 256;

}  // namespace

DWORD GetLastError() {
    return ::GetLastError();
}

void SetLastError(DWORD errorCode) {
    ::SetLastError(errorCode);
}

std::string FormatSystemMessage(DWORD errorCode) {
    char buffer[kMaxMessageBytes] = {};
    const ::DWORD length =
        ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                         errorCode, 0, buffer, sizeof buffer, nullptr);
    if (length == 0) {
        // The system has no text for the code.
        return "System error " + std::to_string(errorCode) + ".";
    }
    return std::string(buffer, length);
}

}  // namespace win
