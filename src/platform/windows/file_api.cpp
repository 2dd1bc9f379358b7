// Windows backend: opening, reading, writing, positioning, flushing and closing files and
// devices through the system's file API, with the device map and the test hooks in between.
#include <cctype>
#include <string_view>
#include <type_traits>

#include "platform/device_names.h"
#include "platform/hook_point.h"
#include "platform/sector_io.h"
#include "platform/winapi.h"
#include "platform/windows/handle_table.h"

// The system's API, last (see native.h).
#include "platform/windows/native.h"

namespace win {
namespace {

using windows_backend::HandleInfo;

BOOL Fail(DWORD error) {
    ::SetLastError(error);
    return FALSE;
}

::HANDLE Native(HANDLE handle) {
    return reinterpret_cast<::HANDLE>(handle);
}

// N of a path "\\.\PhysicalDriveN" (the digits at its end).
std::int32_t DiskNumberOf(std::string_view path) {
    std::size_t digits = path.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(path[digits - 1]))) {
        --digits;
    }
    std::int32_t number = 0;
    for (const char c : path.substr(digits)) {
        number = number * 10 + (c - '0');
    }
    return number;
}

// The path the system opens for a CreateFileA path, and what the handle will know of it:
// a device name goes through the device map; nothing when it names no disk or volume there.
bool ResolveOpenPath(const char* fileName, HandleInfo& info, std::string& opened) {
    info.path = fileName;
    opened = info.path;
    if (!backend::IsDeviceNamespacePath(info.path)) {
        return true;
    }
    const auto target = backend::ResolveDevicePath(info.path, CurrentDeviceMap());
    if (!target) {
        return false;
    }
    if (target->kind == backend::DeviceTarget::Kind::Disk) {
        info.kind = HandleInfo::Kind::Disk;
        info.disk = target->disk;
        info.diskNumber = DiskNumberOf(info.path);
        opened = info.disk.node;
    } else {
        info.kind = HandleInfo::Kind::Volume;
        info.volume = target->volume;
        opened = info.volume.node;
    }
    info.systemDevice = backend::IsDeviceNamespacePath(opened);
    return !opened.empty();
}

std::int64_t CurrentPosition(HANDLE file) {
    LARGE_INTEGER zero{};
    LARGE_INTEGER position{};
    return ::SetFilePointerEx(Native(file), zero, &position, FILE_CURRENT) ? position.QuadPart : -1;
}

bool MoveTo(HANDLE file, std::int64_t position) {
    LARGE_INTEGER to{};
    to.QuadPart = position;
    return ::SetFilePointerEx(Native(file), to, nullptr, FILE_BEGIN) != 0;
}

// The logical sector size of a device of the system: from its geometry, else from its
// alignment property; 512 where it tells neither.
DWORD DeviceSectorBytes(::HANDLE device) {
    ::DISK_GEOMETRY_EX geometry{};
    ::DWORD returned = 0;
    if (::DeviceIoControl(device, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0, &geometry,
                          sizeof geometry, &returned, nullptr) &&
        geometry.Geometry.BytesPerSector != 0) {
        return geometry.Geometry.BytesPerSector;
    }
    ::STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = ::StorageAccessAlignmentProperty;
    query.QueryType = ::PropertyStandardQuery;
    ::STORAGE_ACCESS_ALIGNMENT_DESCRIPTOR alignment{};
    if (::DeviceIoControl(device, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, &alignment,
                          sizeof alignment, &returned, nullptr) &&
        alignment.BytesPerLogicalSector != 0) {
        return alignment.BytesPerLogicalSector;
    }
    return 512;
}

// A handle that takes whole sectors only, at positions of its own. A stand-in for a device of
// the system refuses what such a device refuses.
class HandleSectors final : public backend::SectorDevice {
  public:
    HandleSectors(HANDLE file, const HandleInfo& info) : file_(file), info_(info) {}

    BOOL ReadAt(std::int64_t position, void* buffer, DWORD count, DWORD* done) override {
        *done = 0;
        if (!Allowed(position, buffer, count)) {
            return Fail(ERROR_INVALID_PARAMETER);
        }
        ::DWORD moved = 0;
        const BOOL ok =
            MoveTo(file_, position) && ::ReadFile(Native(file_), buffer, count, &moved, nullptr);
        *done = moved;
        return ok;
    }
    BOOL WriteAt(std::int64_t position, const void* buffer, DWORD count, DWORD* done) override {
        *done = 0;
        if (!Allowed(position, buffer, count)) {
            return Fail(ERROR_INVALID_PARAMETER);
        }
        ::DWORD moved = 0;
        const BOOL ok =
            MoveTo(file_, position) && ::WriteFile(Native(file_), buffer, count, &moved, nullptr);
        *done = moved;
        return ok;
    }

  private:
    bool Allowed(std::int64_t position, const void* buffer, DWORD count) const {
        return !info_.strictSectors ||
               backend::IsSectorAligned(info_.sectorBytes, position, buffer, count);
    }

    HANDLE file_;
    const HandleInfo& info_;
};

// Any position and length at the handle's position, through the whole sectors of the device;
// the position moves on by the bytes moved.
template <typename Byte>
BOOL ThroughSectors(HANDLE file, const HandleInfo& info, Byte* bytes, DWORD count, ::DWORD& moved) {
    const std::int64_t start = CurrentPosition(file);
    HandleSectors sectors(file, info);
    DWORD sectorMoved = 0;
    BOOL ok;
    if constexpr (!std::is_const_v<Byte>) {
        ok = backend::ReadSectorRange(sectors, info.sectorBytes, start, bytes, count, &sectorMoved);
    } else {
        ok =
            backend::WriteSectorRange(sectors, info.sectorBytes, start, bytes, count, &sectorMoved);
    }
    const ::DWORD error = ::GetLastError();
    MoveTo(file, start + sectorMoved);
    ::SetLastError(error);
    moved = sectorMoved;
    return ok;
}

// The verdict's bytes of a write at the handle's position, passing over the part it loses.
BOOL WriteWithLoss(HANDLE file, const char* bytes, const layer::TransferVerdict& verdict,
                   ::DWORD& moved) {
    if (verdict.lostBegin >= verdict.lostEnd) {
        return ::WriteFile(Native(file), bytes, verdict.allowed, &moved, nullptr);
    }
    const std::int64_t start = CurrentPosition(file);
    BOOL ok = TRUE;
    moved = backend::WriteAroundLoss(
        verdict, bytes, verdict.allowed, [&](std::int64_t offset, const char* from, DWORD count) {
            ::DWORD written = 0;
            ok = MoveTo(file, start + offset) &&
                 ::WriteFile(Native(file), from, count, &written, nullptr);
            return static_cast<DWORD>(written);
        });
    return ok;
}

// One ReadFile (into a char buffer) or WriteFile (from a const char buffer). A failure moves
// nothing that counts and reports FALSE with the reason; a read reports TRUE with a short
// count only at the end of the data. A test hook that cuts the call short lets the bytes
// before the cut through and fails the call with the hook's error.
template <typename Byte>
BOOL Transfer(HANDLE file, Byte* bytes, DWORD count, DWORD* done) {
    constexpr bool reading = !std::is_const_v<Byte>;
    if (done != nullptr) {
        *done = 0;
    }
    // The standard streams are no handles of the layer's: they go to the system as they are.
    const auto info = windows_backend::FindHandle(file);
    layer::TransferVerdict verdict{false, count};
    if (info) {
        verdict = backend::AdmitTransfer(reading, windows_backend::Hooked(*info), count,
                                         [file] { return CurrentPosition(file); });
    }
    if (verdict.fail) {
        return Fail(verdict.error);
    }
    ::DWORD moved = 0;
    BOOL ok;
    if (info && info->sectorBytes != 0) {
        ok = ThroughSectors(file, *info, bytes, verdict.allowed, moved);
    } else if constexpr (reading) {
        ok = ::ReadFile(Native(file), bytes, verdict.allowed, &moved, nullptr);
    } else {
        ok = WriteWithLoss(file, bytes, verdict, moved);
    }
    if (done != nullptr) {
        *done = moved;
    }
    if (!ok) {
        return FALSE;
    }
    if (verdict.allowed < count && verdict.error != ERROR_SUCCESS) {
        return Fail(verdict.error);
    }
    return TRUE;
}

}  // namespace

HANDLE CreateFileA(const char* fileName, DWORD desiredAccess, DWORD shareMode,
                   void* /*securityAttributes*/, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE /*templateFile*/) {
    if (fileName == nullptr || *fileName == '\0') {
        ::SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    HandleInfo info;
    info.access = desiredAccess;
    std::string opened;
    if (!ResolveOpenPath(fileName, info, opened)) {
        ::SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (info.kind == HandleInfo::Kind::Volume && windows_backend::VolumeLocked(info.volume.node)) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    const ::HANDLE handle = ::CreateFileA(opened.c_str(), desiredAccess, shareMode, nullptr,
                                          creationDisposition, flagsAndAttributes, nullptr);
    if (handle == kSystemInvalidHandle) {
        return INVALID_HANDLE_VALUE;
    }
    if (info.systemDevice) {
        info.sectorBytes = DeviceSectorBytes(handle);
    } else if (const std::uint32_t standIn =
                   info.kind == HandleInfo::Kind::Disk     ? info.disk.strictSectorBytes
                   : info.kind == HandleInfo::Kind::Volume ? info.volume.strictSectorBytes
                                                           : 0;
               standIn != 0) {
        info.sectorBytes = standIn;
        info.strictSectors = true;
    }
    const auto result = reinterpret_cast<HANDLE>(handle);
    backend::NoteOpened(windows_backend::Hooked(info));
    windows_backend::RegisterHandle(result, std::move(info));
    ::SetLastError(ERROR_SUCCESS);
    return result;
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead, void*) {
    return Transfer(file, static_cast<char*>(buffer), bytesToRead, bytesRead);
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten, void*) {
    return Transfer(file, static_cast<const char*>(buffer), bytesToWrite, bytesWritten);
}

BOOL SetFilePointerEx(HANDLE file, LONGLONG distanceToMove, LONGLONG* newFilePointer,
                      DWORD moveMethod) {
    LARGE_INTEGER distance{};
    distance.QuadPart = distanceToMove;
    LARGE_INTEGER position{};
    if (!::SetFilePointerEx(Native(file), distance, &position, moveMethod)) {
        return FALSE;
    }
    if (newFilePointer != nullptr) {
        *newFilePointer = position.QuadPart;
    }
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
    if (const auto info = windows_backend::FindHandle(file)) {
        if (const DWORD error = backend::HookedFlushError(windows_backend::Hooked(*info));
            error != ERROR_SUCCESS) {
            return Fail(error);
        }
    }
    return ::FlushFileBuffers(Native(file));
}

BOOL SetEndOfFile(HANDLE file) {
    // Refused as the system refuses it, also where an emulation of it says otherwise.
    if (const auto info = windows_backend::FindHandle(file);
        info && (info->access & GENERIC_WRITE) == 0) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    return ::SetEndOfFile(Native(file));
}

BOOL CloseHandle(HANDLE object) {
    if (const auto info = windows_backend::ReleaseHandle(object)) {
        // The volumes a claim took come back when their handles close.
        for (const HANDLE volume : info->claimedVolumes) {
            ::CloseHandle(Native(volume));
        }
    }
    return ::CloseHandle(Native(object));
}

}  // namespace win
