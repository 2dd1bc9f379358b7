/*
 * Multiplexes any number of scoped test-hook parts into the single hooks object the layer holds.
 * Under a process-wide mutex, ScopedTestHooks adds its part to a shared Parts object, creating and
 * installing it with the first part and uninstalling it when the last part leaves. Parts forwards
 * each layer call to a snapshot of its parts, newest first. It stops at the first part that fails
 * a transfer, reports a flush error or answers a device control.
 */
#include "support/scoped_test_hooks.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace varnel {
namespace {

// A verdict passes when it does not fail, allows the full count and marks an empty lost range;
// e.g. allowed 4096 of 4096 with lostBegin 0 and lostEnd 0 passes.
bool Passes(const layer::TransferVerdict& verdict, win::DWORD count) {
    return !verdict.fail && verdict.allowed == count && verdict.lostBegin >= verdict.lostEnd;
}

// The one object the layer holds while any part takes part: it asks the parts in turn.
class Parts final : public layer::TestHooks {
  public:
    void Add(std::shared_ptr<layer::TestHooks> part) {
        std::lock_guard lock(mutex_);
        // Inserting at the front keeps the newest part first, so it is asked before older ones.
        parts_.insert(parts_.begin(), std::move(part));
    }
    // Whether any part is left.
    bool Remove(const std::shared_ptr<layer::TestHooks>& part) {
        std::lock_guard lock(mutex_);
        parts_.erase(std::find(parts_.begin(), parts_.end(), part));
        return !parts_.empty();
    }

    layer::TransferVerdict Read(const layer::HookedHandle& handle, std::int64_t position,
                                win::DWORD count) override {
        return Transfer(&layer::TestHooks::Read, handle, position, count);
    }
    layer::TransferVerdict Write(const layer::HookedHandle& handle, std::int64_t position,
                                 win::DWORD count) override {
        return Transfer(&layer::TestHooks::Write, handle, position, count);
    }
    // Every part is told of each open; no part can stop the others from hearing of it.
    void Opened(const layer::HookedHandle& handle) override {
        for (const auto& part : Snapshot()) {
            part->Opened(handle);
        }
    }

    win::DWORD Flush(const layer::HookedHandle& handle) override {
        for (const auto& part : Snapshot()) {
            if (const win::DWORD error = part->Flush(handle); error != win::ERROR_SUCCESS) {
                return error;
            }
        }
        return win::ERROR_SUCCESS;
    }
    std::optional<win::BOOL> DeviceControl(const layer::HookedHandle& handle, win::DWORD code,
                                           void* in, win::DWORD inSize, void* out,
                                           win::DWORD outSize, win::DWORD* returned) override {
        for (const auto& part : Snapshot()) {
            if (const auto answer =
                    part->DeviceControl(handle, code, in, inSize, out, outSize, returned)) {
                return answer;
            }
        }
        return std::nullopt;
    }

  private:
    using Ask = layer::TransferVerdict (layer::TestHooks::*)(const layer::HookedHandle&,
                                                             std::int64_t, win::DWORD);

    layer::TransferVerdict Transfer(Ask ask, const layer::HookedHandle& handle,
                                    std::int64_t position, win::DWORD count) {
        for (const auto& part : Snapshot()) {
            // Calls Read or Write on the part through the member pointer.
            const layer::TransferVerdict verdict = ((*part).*ask)(handle, position, count);
            if (!Passes(verdict, count)) {
                return verdict;
            }
        }
        // All parts passed, so the whole count goes through without failure.
        return layer::TransferVerdict{false, count};
    }

    // The parts as they are now: a part may take part or leave while another thread asks.
    std::vector<std::shared_ptr<layer::TestHooks>> Snapshot() {
        std::lock_guard lock(mutex_);
        // Returns a copy, so the parts are called with the lock released, and the shared pointers
        // keep each part alive for the call even if it is removed meanwhile.
        return parts_;
    }

    std::mutex mutex_;
    std::vector<std::shared_ptr<layer::TestHooks>> parts_;  // the newest first
};

struct Installed {
    std::mutex mutex;
    std::shared_ptr<Parts> parts;
};

Installed& TheInstalled() {
    static Installed installed;
    return installed;
}

}  // namespace

ScopedTestHooks::ScopedTestHooks(std::shared_ptr<layer::TestHooks> part) : part_(std::move(part)) {
    Installed& installed = TheInstalled();
    std::lock_guard lock(installed.mutex);
    // The first part in creates Parts and hands it to the layer.
    if (!installed.parts) {
        installed.parts = std::make_shared<Parts>();
        layer::SetTestHooks(installed.parts);
    }
    installed.parts->Add(part_);
}

ScopedTestHooks::~ScopedTestHooks() {
    Installed& installed = TheInstalled();
    std::lock_guard lock(installed.mutex);
    // When the last part leaves, the layer is left with no hooks and the next ScopedTestHooks
    // starts afresh.
    if (!installed.parts->Remove(part_)) {
        layer::SetTestHooks(nullptr);
        installed.parts.reset();
    }
}

}  // namespace varnel
