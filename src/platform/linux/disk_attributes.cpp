/*
 * Reads one number from a sysfs attribute of a block device: first in the device's own folder
 * under /sys/dev/block/<major>:<minor>, then in the folder above it, where a partition's disk
 * keeps its attributes.
 */
#include "platform/linux/disk_attributes.h"

#include <sys/sysmacros.h>

#include <fstream>

namespace win::linux_backend {

std::optional<std::uint64_t> DiskAttribute(dev_t rdev, const std::string& name) {
    const std::string device =
        "/sys/dev/block/" + std::to_string(major(rdev)) + ":" + std::to_string(minor(rdev));
    // A partition's folder lies inside its disk's.
    for (const std::string& folder : {device, device + "/.."}) {
        std::ifstream in(folder + "/" + name);
        std::uint64_t value = 0;
        // A missing file or one without a leading number fails this read and the next folder is
        // tried; nothing comes back when both fail.
        if (in >> value) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace win::linux_backend
