/*
 * Emulates a SCSI disk over a plain file by intercepting the layer's hooks for handles whose node
 * is that file. ScopedScsiDisk creates a ScsiDiskHooks, which owns the ScsiDiskCommands holding
 * the file and the read log. It registers the hooks through ScopedTestHooks for the object's
 * lifetime. Read, Write and the geometry queries defer to the backend when the block size is an
 * ordinary one and otherwise report an empty disk. Pass-through and property queries go to the
 * commands.
 */
#include "support/scsi_disk.h"

#include <algorithm>
#include <array>

#include "platform/disk_geometry.h"
#include "platform/little_endian.h"

namespace varnel {
namespace {

// The block sizes Linux serves as ordinary disks.
constexpr std::array<std::uint32_t, 4> kOrdinaryBlockSizes = {512, 1024, 2048, 4096};

}  // namespace

class ScsiDiskHooks final : public layer::TestHooks {
  public:
    ScsiDiskHooks(std::string file, ScsiDiskOptions options)
        : file_(std::move(file)), commands_(file_, std::move(options)) {}

    ScsiDiskCommands& Commands() { return commands_; }

    // Ordinary means the block size is one of the four listed; e.g. 520-byte blocks are not, so
    // such a disk reads as size 0.
    bool Ordinary() const {
        const std::uint32_t size = commands_.Options().blockBytes;
        return std::find(kOrdinaryBlockSizes.begin(), kOrdinaryBlockSizes.end(), size) !=
               kOrdinaryBlockSizes.end();
    }

    layer::TransferVerdict Read(const layer::HookedHandle& handle, std::int64_t position,
                                win::DWORD count) override {
        if (!Mine(handle)) {
            // Defers to the base TestHooks behaviour for handles on other nodes.
            return TestHooks::Read(handle, position, count);
        }
        if (commands_.Gone()) {
            // A vanished medium fails every plain read of the file with not-ready, before the
            // block size is looked at.
            return {true, 0, win::ERROR_NOT_READY};
        }
        // An unusual block size allows 0 bytes without failing, which the reader sees as the end
        // of the file.
        return Ordinary() ? TestHooks::Read(handle, position, count)
                          : layer::TransferVerdict{false, 0};  // the end, at once
    }

    layer::TransferVerdict Write(const layer::HookedHandle& handle, std::int64_t position,
                                 win::DWORD count) override {
        if (!Mine(handle) || Ordinary()) {
            return TestHooks::Write(handle, position, count);
        }
        return {true, 0, win::ERROR_DISK_FULL};
    }

    std::optional<win::BOOL> DeviceControl(const layer::HookedHandle& handle, win::DWORD code,
                                           void* in, win::DWORD inSize, void* out,
                                           win::DWORD outSize, win::DWORD* returned) override {
        if (!Mine(handle)) {
            return std::nullopt;
        }
        switch (code) {
            case win::IOCTL_SCSI_PASS_THROUGH_DIRECT:
                return win::backend::PassThroughDirect(commands_, handle.access, in, inSize, out,
                                                       outSize, returned);
            case win::IOCTL_STORAGE_QUERY_PROPERTY:
                return win::backend::QueryStorageProperty(commands_, in, inSize, out, outSize,
                                                          returned);
            case win::IOCTL_DISK_GET_DRIVE_GEOMETRY_EX:
            case win::IOCTL_DISK_GET_LENGTH_INFO:
                if (Ordinary()) {
                    return std::nullopt;  // the backend answers from the file
                }
                // Otherwise the answer is built here, so the file's real size never shows.
                return NoCapacity(code, out, outSize, returned);
            default:
                return std::nullopt;
        }
    }

  private:
    // Compares the handle's node to the file name as given, string for string.
    bool Mine(const layer::HookedHandle& handle) const { return handle.node == file_; }

    // The geometry and length of a disk the system gave no capacity: 0 bytes of 512.
    static win::BOOL NoCapacity(win::DWORD code, void* out, win::DWORD outSize,
                                win::DWORD* returned) {
        const win::DWORD size = code == win::IOCTL_DISK_GET_LENGTH_INFO
                                    ? win::GET_LENGTH_INFORMATION_SIZE
                                    : win::DISK_GEOMETRY_EX_SIZE;
        // Zeroed first, so a failed call reports no bytes returned.
        if (returned != nullptr) {
            *returned = 0;
        }
        // A missing or too small output buffer fails with ERROR_INSUFFICIENT_BUFFER and writes
        // nothing.
        if (out == nullptr || outSize < size) {
            win::SetLastError(win::ERROR_INSUFFICIENT_BUFFER);
            return win::FALSE;
        }
        if (code == win::IOCTL_DISK_GET_LENGTH_INFO) {
            win::PutLittleEndian<std::int64_t>(out, 0, 0);
        } else {
            win::backend::PutDiskGeometryEx(out, 0, 512, false);
        }
        if (returned != nullptr) {
            *returned = size;
        }
        win::SetLastError(win::ERROR_SUCCESS);
        return win::TRUE;
    }

    const std::string file_;
    ScsiDiskCommands commands_;
};

// hooks_ is built before scope_ in declaration order, so scope_ registers a live object; on
// destruction scope_ unregisters before hooks_ is released.
ScopedScsiDisk::ScopedScsiDisk(const std::string& file, ScsiDiskOptions options)
    : file_(file),
      hooks_(std::make_shared<ScsiDiskHooks>(file, std::move(options))),
      scope_(hooks_) {}

ScopedScsiDisk::~ScopedScsiDisk() = default;

win::DiskEntry ScopedScsiDisk::Entry(const std::string& name) const {
    win::DiskEntry entry;
    entry.node = file_;
    entry.name = name;
    // Only an ordinary disk carries a strict sector size in its entry; any other disk leaves the
    // entry's default.
    if (hooks_->Ordinary()) {
        entry.strictSectorBytes = hooks_->Commands().Options().blockBytes;
    }
    return entry;
}

std::vector<ScsiRead> ScopedScsiDisk::Reads() const {
    return hooks_->Commands().Reads();
}

bool ScopedScsiDisk::Gone() const {
    return hooks_->Commands().Gone();
}

}  // namespace varnel
