// The layer's one seam for tests: an object that decides what reads, writes, flushes and device
// controls on handles opened from given paths must suffer, or answers them itself. A test
// program installs one to stand in for damaged media, failing targets or devices this machine
// does not have; the programs install none, and then every call goes to the system.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/winapi.h"

namespace layer {

// The handle a hook is asked about.
struct HookedHandle {
    std::string_view path;  // the text given to CreateFileA
    std::string_view node;  // the host file or device it opened (the map's node for a device)
    win::DWORD access = 0;  // the access asked for: GENERIC_READ, GENERIC_WRITE
};

// What one ReadFile or WriteFile may do.
struct TransferVerdict {
    bool fail = false;       // the call fails with `error` and moves no byte
    win::DWORD allowed = 0;  // otherwise the bytes it may move, at most the count asked
    // The error of a failing call; of one whose bytes were cut to `allowed`, the error it
    // fails with once those bytes have moved.
    win::DWORD error = win::ERROR_SUCCESS;
    // A write only: the bytes [lostBegin, lostEnd) of it, counted from its start, never land
    // (the object keeps what it held there), while the call reports them written.
    std::int64_t lostBegin = 0;
    std::int64_t lostEnd = 0;
};

class TestHooks {
  public:
    virtual ~TestHooks() = default;

    // CreateFileA opened the handle. By default nothing is done.
    virtual void Opened(const HookedHandle& handle);

    // A ReadFile or WriteFile of `count` bytes at `position` (-1 where the handle has no
    // position: a pipe or a character device). By default everything passes.
    virtual TransferVerdict Read(const HookedHandle& handle, std::int64_t position,
                                 win::DWORD count);
    virtual TransferVerdict Write(const HookedHandle& handle, std::int64_t position,
                                  win::DWORD count);

    // FlushFileBuffers: the error it fails with, or ERROR_SUCCESS (the default) to let it go to
    // the system.
    virtual win::DWORD Flush(const HookedHandle& handle);

    // DeviceIoControl with the arguments the caller gave: the call's result, with the last error
    // and *bytesReturned set, when the hook answers it itself; nothing (the default) to let it
    // go to the system.
    virtual std::optional<win::BOOL> DeviceControl(const HookedHandle& handle, win::DWORD code,
                                                   void* inBuffer, win::DWORD inBufferSize,
                                                   void* outBuffer, win::DWORD outBufferSize,
                                                   win::DWORD* bytesReturned);
};

// Installs the hooks for every handle, the ones open already and the ones opened later;
// nullptr removes them. The calls may come from any thread, also while this call runs.
void SetTestHooks(std::shared_ptr<TestHooks> hooks);

}  // namespace layer
