/*
 * Narrows the system's device map to loop devices and installs that narrowed view as the layer's
 * source. It is installed twice: once during static initialisation and again from a GoogleTest
 * environment before the first test. LoopOnly renumbers the kept disks by their position in the
 * narrowed list. It rewrites each loop volume's diskNumber through that renumbering.
 */
#include "support/safe_device_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string_view>

#include "platform/system_device_map.h"

namespace varnel {

win::DeviceMap LoopOnly(const win::DeviceMap& system) {
    win::DeviceMap map;
    std::map<std::int32_t, std::int32_t> newNumber;
    for (std::size_t i = 0; i < system.disks.size(); ++i) {
        const win::DiskEntry& disk = system.disks[i];
        if (std::string_view(disk.name).starts_with("loop") &&
            std::string_view(disk.node).starts_with("/dev/loop")) {
            // Maps the disk's index in the system list to its index in the kept list; e.g. if
            // system disks 0 and 2 are loops, disk 2 becomes 1.
            newNumber[static_cast<std::int32_t>(i)] = static_cast<std::int32_t>(map.disks.size());
            map.disks.push_back(disk);
        }
    }
    for (win::VolumeEntry volume : system.volumes) {
        if (!std::string_view(volume.node).starts_with("/dev/loop")) {
            continue;
        }
        const auto it = newNumber.find(volume.diskNumber);
        // A loop volume whose disk was not kept stays in the map with diskNumber -1.
        volume.diskNumber = it == newNumber.end() ? -1 : it->second;
        map.volumes.push_back(volume);
    }
    return map;
}

void InstallLoopOnlyDeviceMap() {
    win::SetDeviceMapSource([] { return LoopOnly(win::backend::BuildSystemDeviceMap()); });
}

namespace {

class LoopOnlyEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { InstallLoopOnlyDeviceMap(); }
};

// Installed already while the program starts, and again by GoogleTest before the first test.
const bool installedAtStart = [] {
    InstallLoopOnlyDeviceMap();
    ::testing::AddGlobalTestEnvironment(new LoopOnlyEnvironment);  // GoogleTest owns it
    return true;
}();

}  // namespace

}  // namespace varnel
