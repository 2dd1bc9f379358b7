// Windows backend: SetConsoleCtrlHandler. The layer's handlers are plain functions; one
// handler of the system's calling convention hands the console's events to them.
#include <array>
#include <atomic>
#include <mutex>

#include "platform/winapi.h"

// The system's API, last (see native.h).
#include "platform/windows/native.h"

namespace win {
namespace {

constexpr std::size_t kMaxHandlers = 16;

// Read on the thread the system starts for an event: the last one added at the highest index.
std::array<std::atomic<PHANDLER_ROUTINE>, kMaxHandlers> handlers{};

std::mutex installMutex;
std::size_t handlerCount = 0;

::BOOL WINAPI OnConsoleEvent(::DWORD ctrlType) {
    for (std::size_t i = kMaxHandlers; i-- > 0;) {
        const PHANDLER_ROUTINE handler = handlers[i].load();
        if (handler != nullptr && handler(ctrlType)) {
            return TRUE;
        }
    }
    return FALSE;  // on to the system's handler
}

}  // namespace

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
    if (handler == nullptr) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(installMutex);
    if (add) {
        if (handlerCount == kMaxHandlers) {
            ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return FALSE;
        }
        if (handlerCount == 0 && !::SetConsoleCtrlHandler(OnConsoleEvent, TRUE)) {
            return FALSE;
        }
        handlers[handlerCount++].store(handler);
        return TRUE;
    }
    for (std::size_t i = handlerCount; i-- > 0;) {
        if (handlers[i].load() != handler) {
            continue;
        }
        for (std::size_t j = i; j + 1 < handlerCount; ++j) {
            handlers[j].store(handlers[j + 1].load());
        }
        handlers[--handlerCount].store(nullptr);
        if (handlerCount == 0) {
            ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
        }
        return TRUE;
    }
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

}  // namespace win
