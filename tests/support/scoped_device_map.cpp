/*
 * Swaps the layer's device map source for the lifetime of a ScopedDeviceMap and restores the
 * earlier one on destruction; it also builds simple maps for tests.
 */
#include "support/scoped_device_map.h"

namespace varnel {

// A fixed map becomes a source that returns the captured map by value on each query.
ScopedDeviceMap::ScopedDeviceMap(win::DeviceMap map)
    : ScopedDeviceMap(win::DeviceMapSource([map = std::move(map)] { return map; })) {}

ScopedDeviceMap::ScopedDeviceMap(win::DeviceMapSource source)
    : previous_(win::CurrentDeviceMapSource()) {
    win::SetDeviceMapSource(std::move(source));
}

ScopedDeviceMap::~ScopedDeviceMap() {
    win::SetDeviceMapSource(std::move(previous_));
}

win::DeviceMap DisksOnly(const std::vector<std::string>& nodes) {
    win::DeviceMap map;
    for (const std::string& node : nodes) {
        win::DiskEntry disk;
        disk.node = node;
        // Names follow position in the list: disk0, disk1, and so on.
        disk.name = "disk" + std::to_string(map.disks.size());
        map.disks.push_back(disk);
    }
    return map;
}

win::DeviceMap DisksWithVolume(const std::vector<std::string>& nodes, char letter,
                               const std::string& volumeNode, const std::string& mountPoint) {
    win::DeviceMap map = DisksOnly(nodes);
    win::VolumeEntry volume;
    volume.letter = letter;
    volume.node = volumeNode;
    volume.mountPoint = mountPoint;
    // The volume is always placed on disk 0, the first node given.
    volume.diskNumber = 0;
    map.volumes.push_back(volume);
    return map;
}

}  // namespace varnel
