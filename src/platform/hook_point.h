// The backends' side of the test hooks (test_hooks.h): the one place where ReadFile, WriteFile,
// FlushFileBuffers and DeviceIoControl ask the installed hooks, cheap when none is installed.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/test_hooks.h"
#include "platform/winapi.h"

namespace win::backend {

// True while hooks are installed.
bool HooksInstalled();

layer::TransferVerdict AskTransferHooks(bool reading, const layer::HookedHandle& handle,
                                        std::int64_t position, DWORD count);

// What a ReadFile (reading) or WriteFile of `count` bytes may do: all of it when no hooks are
// installed. `position()` gives the handle's position; it is asked only when hooks are.
template <typename Position>
layer::TransferVerdict AdmitTransfer(bool reading, const layer::HookedHandle& handle, DWORD count,
                                     Position position) {
    if (!HooksInstalled()) {
        return layer::TransferVerdict{false, count};
    }
    return AskTransferHooks(reading, handle, position(), count);
}

// CreateFileA opened a handle: the hooks are told.
void NoteOpened(const layer::HookedHandle& handle);

// FlushFileBuffers: the error the hooks fail it with, ERROR_SUCCESS to go on.
DWORD HookedFlushError(const layer::HookedHandle& handle);

// DeviceIoControl: the hooks' result when they answer the call, nothing to go on.
std::optional<BOOL> HookedDeviceControl(const layer::HookedHandle& handle, DWORD code,
                                        void* inBuffer, DWORD inBufferSize, void* outBuffer,
                                        DWORD outBufferSize, DWORD* bytesReturned);

// A write of the `count` bytes at `bytes` that the verdict lets through, except its lost part:
// `writeAt(offset, from, n)` writes `n` bytes at `offset` from the write's start and gives the
// bytes it wrote, fewer when it failed or was cut short. The bytes before the lost part are
// written, the lost part is passed over, the rest is written. Gives the bytes reported
// written: the lost ones count once the bytes before them are all written.
template <typename WriteAt>
DWORD WriteAroundLoss(const layer::TransferVerdict& verdict, const char* bytes, DWORD count,
                      WriteAt writeAt) {
    if (verdict.lostBegin >= verdict.lostEnd) {
        return writeAt(0, bytes, count);
    }
    const auto lostBegin = static_cast<DWORD>(verdict.lostBegin);
    const auto lostEnd = static_cast<DWORD>(verdict.lostEnd);
    const DWORD before = writeAt(0, bytes, lostBegin);
    if (before < lostBegin) {
        return before;
    }
    return lostEnd + writeAt(lostEnd, bytes + lostEnd, count - lostEnd);
}

}  // namespace win::backend
