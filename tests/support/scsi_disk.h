// A SCSI disk for tests: a file of S-byte blocks behind the layer's pass-through call, on both
// backends, through the layer's test hooks (so that no program holds it). Every handle opened
// on the file, through the map entry Entry() gives or by the file's own path, reaches the disk:
// DeviceIoControl with IOCTL_SCSI_PASS_THROUGH_DIRECT runs its commands (scsi_disk_commands.h)
// under the layer's rules, and IOCTL_STORAGE_QUERY_PROPERTY gives its adapter's limits.
//
// Like a real disk under Linux, a disk of 512, 1024, 2048 or 4096-byte blocks is an ordinary
// disk as well (ReadFile reads it, the geometry tells its size and sector size); a disk of any
// other block size has size 0: ReadFile finds its end at once, WriteFile finds it full, and the
// geometry and length queries say 0 bytes of 512-byte sectors.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/device_map.h"
#include "support/scoped_test_hooks.h"
#include "support/scsi_disk_commands.h"

namespace varnel {

class ScsiDiskHooks;

// The disk, in place for the scope of the object.
class ScopedScsiDisk {
  public:
    explicit ScopedScsiDisk(const std::string& file, ScsiDiskOptions options = {});
    ~ScopedScsiDisk();
    ScopedScsiDisk(const ScopedScsiDisk&) = delete;
    ScopedScsiDisk& operator=(const ScopedScsiDisk&) = delete;

    // The device map's entry of the disk, named `name` as the system would name it. An
    // ordinary disk keeps the raw device rule of its sector size.
    win::DiskEntry Entry(const std::string& name = "sdz") const;
    // The READs the disk was given so far, in order.
    std::vector<ScsiRead> Reads() const;
    // True once the medium is gone (ScsiDiskOptions::goneAtBlock).
    bool Gone() const;

  private:
    std::string file_;
    std::shared_ptr<ScsiDiskHooks> hooks_;
    ScopedTestHooks scope_;
};

}  // namespace varnel
