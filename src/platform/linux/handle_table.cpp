// Linux backend: the table of open handles.
#include "platform/linux/handle_table.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <new>
#include <unordered_map>

namespace win::linux_backend {
namespace {

// The mutex guards both entries and next. Every function below takes it before touching either.
struct HandleTable {
    std::mutex mutex;
    // Entries are shared pointers to const data, so a result from FindHandle stays valid after
    // ReleaseHandle or ReplaceHandle drops it from the map.
    std::unordered_map<HANDLE, std::shared_ptr<const HandleInfo>> entries;
    // Handles count up and are never reused, so a stale handle never reaches another file.
    HANDLE next = 0x100;
};

// The function-local static is built on first use, and its initialisation is thread-safe.
HandleTable& Table() {
    static HandleTable table;
    return table;
}

}  // namespace

HANDLE RegisterHandle(HandleInfo info) {
    // The descriptor is taken before info is moved away, so the catch block can still close it.
    const int fd = info.fd;
    try {
        auto entry = std::make_shared<const HandleInfo>(std::move(info));
        HandleTable& table = Table();
        std::lock_guard lock(table.mutex);
        // The handle is read and advanced under the lock, so two threads never receive the same
        // value: 0x100, 0x104, 0x108, and so on.
        const HANDLE handle = table.next;
        table.entries.emplace(handle, std::move(entry));
        table.next += 4;
        return handle;
    } catch (const std::bad_alloc&) {
        // The layer raises nothing: without room for the entry the open fails, and the
        // descriptor it took goes back.
        ::close(fd);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
}

std::shared_ptr<const HandleInfo> FindHandle(HANDLE handle) {
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    const auto it = table.entries.find(handle);
    return it == table.entries.end() ? nullptr : it->second;
}

std::shared_ptr<const HandleInfo> ReleaseHandle(HANDLE handle) {
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    const auto it = table.entries.find(handle);
    if (it == table.entries.end()) {
        return nullptr;
    }
    // The entry is moved out before erase, so the caller receives the table's reference. The
    // descriptor stays open.
    auto entry = std::move(it->second);
    table.entries.erase(it);
    return entry;
}

bool ReplaceHandle(HANDLE handle, HandleInfo info) {
    // The new entry is built before locking. For an unknown handle it is simply discarded, and
    // holders of the old entry keep it alive.
    auto entry = std::make_shared<const HandleInfo>(std::move(info));
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    const auto it = table.entries.find(handle);
    if (it == table.entries.end()) {
        return false;
    }
    it->second = std::move(entry);
    return true;
}

bool VolumeLocked(const std::string& node) {
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    // A linear scan over every open handle, all under the lock.
    for (const auto& [handle, entry] : table.entries) {
        if (entry->locksVolume && entry->volume.node == node) {
            return true;
        }
    }
    return false;
}

std::optional<HandleInfo> LookupHandle(HANDLE handle) {
    const auto entry = FindHandle(handle);
    if (!entry) {
        return std::nullopt;
    }
    // The copy is a plain value, but position and writeBehind still point to the same objects as
    // the table's entry.
    return *entry;
}

}  // namespace win::linux_backend
