/*
 * Builds the text shown before a disk or volume is overwritten, and refuses a device whose mounted
 * file systems must stay mounted. DeviceQuestion assembles its lines from the device facts and
 * uses DeviceSizeText for the size line. CheckUnmountable asks ReasonToKeep about each mount and
 * throws EDeviceError on the first one that has a reason.
 */
#include "engine/job/device_question.h"

#include "engine/errors.h"
#include "engine/format.h"

namespace varnel {

namespace {

constexpr std::int64_t kMiB = 1024 * 1024;

// Why a file system stays mounted, or nothing when it may be unmounted.
std::string ReasonToKeep(const win::MountedFileSystem& mount) {
    // The checks run in this order and the first match gives the reason, so a root mount that also
    // holds swap is reported as the root.
    if (mount.isRoot) {
        return Format("the system's root file system is mounted from %s at \"/\"",
                      mount.device.c_str());
    }
    if (mount.holdsSwap) {
        // An empty mount point means the device is swap space itself rather than a file system
        // holding swap.
        return mount.mountPoint.empty()
                   ? Format("%s is swap space in use", mount.device.c_str())
                   : Format("the file system on %s holds swap space in use", mount.device.c_str());
    }
    if (mount.holdsProgram) {
        return Format("the file system on %s holds this program's own files", mount.device.c_str());
    }
    if (mount.holdsKeptPath) {
        return Format("the file system on %s holds the source", mount.device.c_str());
    }
    // CheckUnmountable treats the empty string as "may be unmounted".
    return "";
}

}  // namespace

std::string DeviceSizeText(std::int64_t bytes, const char* bytesWord) {
    const long long exact = static_cast<long long>(bytes);
    // For example, 67108864 bytes gets the SizeText form with the exact count after it, while 4096
    // bytes gives only "4096" and the unit word.
    if (bytes >= kMiB) {
        return Format("%s (%lld %s)", SizeText(bytes).c_str(), exact, bytesWord);
    }
    return Format("%lld %s", exact, bytesWord);
}

std::string DeviceQuestion(const std::string& target, const win::DeviceFacts& facts,
                           const std::string& note) {
    // Facts with an empty name, model or serial are left out, but the size line is always written.
    std::string text = Format("目标 %s 上的所有数据将被覆盖。\n", target.c_str());
    if (!facts.systemName.empty()) {
        text += Format("设备: %s\n", facts.systemName.c_str());
    }
    if (!facts.model.empty()) {
        text += Format("型号: %s\n", facts.model.c_str());
    }
    if (!facts.serial.empty()) {
        text += Format("序列号: %s\n", facts.serial.c_str());
    }
    text += Format("大小: %s\n", DeviceSizeText(facts.sizeBytes, "字节").c_str());
    if (!facts.mounts.empty()) {
        text += "以下文件系统将被卸载:\n";
        for (const win::MountedFileSystem& mount : facts.mounts) {
            text += Format("%s (%s) 挂载于 %s\n", mount.device.c_str(), mount.fsType.c_str(),
                           mount.mountPoint.c_str());
        }
    }
    if (!note.empty()) {
        text += note + "\n";
    }
    return text + "是否继续?";
}

void CheckUnmountable(const std::string& target, const win::DeviceFacts& facts) {
    // An empty mount list passes, and the scan stops at the first mount that must stay.
    for (const win::MountedFileSystem& mount : facts.mounts) {
        const std::string reason = ReasonToKeep(mount);
        if (!reason.empty()) {
            throw EDeviceError(
                Format("Target \"%s\" cannot be written: %s.", target.c_str(), reason.c_str()));
        }
    }
}

}  // namespace varnel
