// The installed test hooks and the backends' questions to them.
#include "platform/hook_point.h"

#include <atomic>
#include <mutex>

namespace layer {

// The base hooks let every transfer through whole, succeed every flush and leave every device
// control to the backend, so a test overrides only the calls it cares about.
TransferVerdict TestHooks::Read(const HookedHandle&, std::int64_t, win::DWORD count) {
    return TransferVerdict{false, count};
}

TransferVerdict TestHooks::Write(const HookedHandle&, std::int64_t, win::DWORD count) {
    return TransferVerdict{false, count};
}

void TestHooks::Opened(const HookedHandle&) {}

win::DWORD TestHooks::Flush(const HookedHandle&) {
    return win::ERROR_SUCCESS;
}

std::optional<win::BOOL> TestHooks::DeviceControl(const HookedHandle&, win::DWORD, void*,
                                                  win::DWORD, void*, win::DWORD, win::DWORD*) {
    return std::nullopt;
}

}  // namespace layer

namespace win::backend {
namespace {

// Reached through a function so that hooks installed while the program starts are kept.
struct HookSlot {
    // The mutex guards the pointer; `installed` mirrors whether it is set and is read without the
    // lock as the cheap first check.
    std::mutex mutex;
    std::shared_ptr<layer::TestHooks> hooks;
    std::atomic<bool> installed{false};
};

HookSlot& Slot() {
    static HookSlot slot;
    return slot;
}

// Hands out a shared copy of the pointer, so hooks replaced by SetTestHooks stay alive until the
// call that already holds them returns.
std::shared_ptr<layer::TestHooks> Installed() {
    HookSlot& slot = Slot();
    std::lock_guard lock(slot.mutex);
    return slot.hooks;
}

}  // namespace

bool HooksInstalled() {
    return Slot().installed.load(std::memory_order_relaxed);
}

// Checks the pointer itself rather than the flag, since the hooks may be removed after
// AdmitTransfer saw the flag set; without hooks the whole count is admitted.
layer::TransferVerdict AskTransferHooks(bool reading, const layer::HookedHandle& handle,
                                        std::int64_t position, DWORD count) {
    const auto hooks = Installed();
    if (!hooks) {
        return layer::TransferVerdict{false, count};
    }
    return reading ? hooks->Read(handle, position, count) : hooks->Write(handle, position, count);
}

void NoteOpened(const layer::HookedHandle& handle) {
    if (!HooksInstalled()) {
        return;
    }
    // The flag may be stale, so the pointer is fetched again under the lock and the hooks are told
    // only if they are still there.
    if (const auto hooks = Installed()) {
        hooks->Opened(handle);
    }
}

DWORD HookedFlushError(const layer::HookedHandle& handle) {
    if (!HooksInstalled()) {
        return ERROR_SUCCESS;
    }
    const auto hooks = Installed();
    return hooks ? hooks->Flush(handle) : ERROR_SUCCESS;
}

std::optional<BOOL> HookedDeviceControl(const layer::HookedHandle& handle, DWORD code,
                                        void* inBuffer, DWORD inBufferSize, void* outBuffer,
                                        DWORD outBufferSize, DWORD* bytesReturned) {
    if (!HooksInstalled()) {
        return std::nullopt;
    }
    const auto hooks = Installed();
    if (!hooks) {
        return std::nullopt;
    }
    return hooks->DeviceControl(handle, code, inBuffer, inBufferSize, outBuffer, outBufferSize,
                                bytesReturned);
}

}  // namespace win::backend

namespace layer {

void SetTestHooks(std::shared_ptr<TestHooks> hooks) {
    auto& slot = win::backend::Slot();
    std::lock_guard lock(slot.mutex);
    slot.hooks = std::move(hooks);
    // The flag is written under the same lock as the pointer; a reader that sees a stale flag
    // either takes the lock needlessly or skips hooks being installed at that moment.
    slot.installed = slot.hooks != nullptr;
}

}  // namespace layer
