// Linux backend: the kernel's numbers about the disk that holds a block device (sysfs).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace win::linux_backend {

// The number in the disk's attribute file `name` (such as "removable" or
// "queue/max_sectors_kb") for the block device `rdev`, a whole disk or one of its partitions;
// nothing when the kernel has no such file.
std::optional<std::uint64_t> DiskAttribute(dev_t rdev, const std::string& name);

}  // namespace win::linux_backend
