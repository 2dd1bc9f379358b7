// Windows backend: the facts of a disk or volume for the question before it is overwritten.
// Windows names its disks by number and claims a target by locking and dismounting its volumes
// after the user's Yes (see device_claim.cpp), so there is nothing to unmount here and the
// facts are left to the question's device path and size.
#include "platform/device_facts.h"

// The system's API, last (see native.h).
#include "platform/windows/native.h"

namespace win {

BOOL GetDeviceFacts(const std::string& /*devicePath*/, const std::string& /*keptPath*/,
                    DeviceFacts* /*facts*/) {
    ::SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

BOOL UnmountDeviceFileSystems(const std::string& /*devicePath*/) {
    ::SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

}  // namespace win
