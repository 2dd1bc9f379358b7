// Windows backend: the table of the handles the layer opened.
#include "platform/windows/handle_table.h"

#include <mutex>
#include <unordered_map>

namespace win::windows_backend {
namespace {

// One process-wide map from handle to an immutable HandleInfo, under one mutex; entries are shared
// pointers, so a caller's copy outlives a later replace or release.
struct HandleTable {
    std::mutex mutex;
    std::unordered_map<HANDLE, std::shared_ptr<const HandleInfo>> entries;
};

HandleTable& Table() {
    static HandleTable table;
    return table;
}

}  // namespace

// A handle value the system hands out again overwrites the entry left under it.
void RegisterHandle(HANDLE handle, HandleInfo info) {
    ReplaceHandle(handle, std::move(info));
}

void ReplaceHandle(HANDLE handle, HandleInfo info) {
    // The entry is built before the lock is taken, so the lock covers only the map write.
    auto entry = std::make_shared<const HandleInfo>(std::move(info));
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    table.entries[handle] = std::move(entry);
}

std::shared_ptr<const HandleInfo> FindHandle(HANDLE handle) {
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    const auto it = table.entries.find(handle);
    return it == table.entries.end() ? nullptr : it->second;
}

// Returns the removed entry, or null for a handle the table does not hold, so CloseHandle can
// still close the volumes a claim took.
std::shared_ptr<const HandleInfo> ReleaseHandle(HANDLE handle) {
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    const auto it = table.entries.find(handle);
    if (it == table.entries.end()) {
        return nullptr;
    }
    auto entry = std::move(it->second);
    table.entries.erase(it);
    return entry;
}

// Disks and volumes report the node they were opened on; any other kind reports its own path
// twice.
layer::HookedHandle Hooked(const HandleInfo& info) {
    switch (info.kind) {
        case HandleInfo::Kind::Disk:
            return {info.path, info.disk.node, info.access};
        case HandleInfo::Kind::Volume:
            return {info.path, info.volume.node, info.access};
        default:
            return {info.path, info.path, info.access};
    }
}

// Scans every entry under the lock; CreateFileA refuses a volume whose node an open handle marked
// locksVolume holds.
bool VolumeLocked(const std::string& node) {
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    for (const auto& [handle, entry] : table.entries) {
        if (entry->locksVolume && entry->volume.node == node) {
            return true;
        }
    }
    return false;
}

}  // namespace win::windows_backend
