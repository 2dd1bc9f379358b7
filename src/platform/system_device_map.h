// The backend's side of the device map: the map of this machine, built anew on every call.
#pragma once

#include "platform/device_map.h"

namespace win::backend {

DeviceMap BuildSystemDeviceMap();

}  // namespace win::backend
