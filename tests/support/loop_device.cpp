/*
 * Sets up and removes loop devices for tests by running the system's tools through RunCommand. The
 * constructor goes step by step: backing file, optional sfdisk layout, losetup attach, partition
 * nodes, ext4 and mount. It records the node and the mount point as each step succeeds. Teardown
 * undoes only what those fields record, unmounting before detaching, so it serves both the
 * destructor and a constructor that threw half way.
 */
#include "support/loop_device.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "support/run_command.h"

namespace varnel {

namespace {

bool Succeeds(const std::vector<std::string>& argv, const std::string& input = "") {
    return RunCommand(argv, input).exitCode == 0;
}

bool IsBlockDevice(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
}

// The kernel makes partition nodes on its own; give it a moment.
bool WaitForBlockDevice(const std::string& path) {
    // Up to 100 checks 50 ms apart, about five seconds, before giving up.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (IsBlockDevice(path)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string Trimmed(std::string text) {
    // Strips the trailing newline and spaces that losetup --show leaves after the node path.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

}  // namespace

LoopDeviceOptions MountedFirstPartition(std::int64_t sizeBytes, const std::string& partitionTable) {
    LoopDeviceOptions options;
    options.sizeBytes = sizeBytes;
    options.partitionTable = partitionTable;
    options.formatPartition = 1;
    options.mount = true;
    return options;
}

bool LoopDevice::Available() {
    return WhyUnavailable().empty();
}

std::string LoopDevice::WhyUnavailable() {
    // The static lambda runs once per process, so the checks and tool lookups happen only on the
    // first call. The first unmet requirement becomes the reason, and an empty text means every
    // one was met.
    static const std::string why = []() -> std::string {
        if (::geteuid() != 0) {
            return "loop devices need root";
        }
        if (::access("/dev/loop-control", F_OK) != 0) {
            return "no /dev/loop-control";
        }
        for (const char* tool : {"losetup", "sfdisk", "partx", "mkfs.ext4", "mount", "umount"}) {
            // command -v is a shell builtin, hence the sh -c.
            if (!Succeeds({"sh", "-c", std::string("command -v ") + tool})) {
                return std::string("the tool ") + tool + " is missing";
            }
        }
        return "";
    }();
    return why;
}

LoopDevice::LoopDevice(const LoopDeviceOptions& options) {
    try {
        backingFile_ = options.backingFile.empty() ? dir_.File("disk.img") : options.backingFile;
        // Creating an empty file and then resizing it leaves the backing file sparse.
        std::ofstream(backingFile_, std::ios::binary).close();
        std::filesystem::resize_file(backingFile_, static_cast<std::uintmax_t>(options.sizeBytes));
        if (!options.partitionTable.empty()) {
            const std::string script = dir_.WriteFile("layout.sfdisk", options.partitionTable);
            // sfdisk reads the script from standard input, which RunCommand opens from the file
            // just written.
            if (!Succeeds({"sfdisk", "--quiet", backingFile_}, script)) {
                throw std::runtime_error("sfdisk failed");
            }
        }
        const CommandResult attached =
            RunCommand({"losetup", "-f", "--show", "--sector-size",
                        std::to_string(options.sectorBytes), backingFile_});
        const std::string node = Trimmed(attached.output);
        // -f picks a free device and --show prints its path, so a result not under /dev/loop means
        // the attach went wrong.
        if (attached.exitCode != 0 || !std::string_view(node).starts_with("/dev/loop")) {
            throw std::runtime_error("losetup failed");
        }
        // Set only now, so Teardown detaches only a device this object attached.
        node_ = node;
        if (!options.partitionTable.empty()) {
            // The result of partx is ignored; the wait for the first partition node decides.
            Succeeds({"partx", "-u", node_});
            if (!WaitForBlockDevice(PartitionNode(1))) {
                throw std::runtime_error("no partition nodes for " + node_);
            }
        }
        if (options.formatPartition != 0) {
            // For example formatPartition 2 on /dev/loop3 formats /dev/loop3p2, and -1 formats
            // /dev/loop3 itself.
            const std::string target =
                options.formatPartition < 0 ? node_ : PartitionNode(options.formatPartition);
            if (!WaitForBlockDevice(target) ||
                !Succeeds({"mkfs.ext4", "-q", "-F", "-L", options.label, target})) {
                throw std::runtime_error("mkfs.ext4 failed on " + target);
            }
            if (options.mount) {
                const std::string mountPoint = dir_.File("mnt");
                std::filesystem::create_directory(mountPoint);
                if (!Succeeds({"mount", "-t", "ext4", target, mountPoint})) {
                    throw std::runtime_error("mount failed on " + target);
                }
                mountPoint_ = mountPoint;
            }
        }
    } catch (...) {
        // A constructor that throws runs no destructor, so the finished steps are undone here
        // before rethrowing.
        Teardown();
        throw;
    }
}

LoopDevice::~LoopDevice() {
    Teardown();
}

void LoopDevice::Teardown() {
    // A test may have unmounted the file system itself.
    if (!mountPoint_.empty() && !Succeeds({"mountpoint", "-q", mountPoint_})) {
        mountPoint_.clear();
    }
    if (!mountPoint_.empty()) {
        bool unmounted = false;
        // Up to 20 tries 100 ms apart while the file system is still busy.
        for (int attempt = 0; attempt < 20 && !unmounted; ++attempt) {
            unmounted = Succeeds({"umount", mountPoint_});
            if (!unmounted) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        if (!unmounted) {
            // Still busy: detach it so that removing the folder cannot reach into it.
            Succeeds({"umount", "-l", mountPoint_});
        }
        mountPoint_.clear();
    }
    if (!node_.empty()) {
        // Partitions that partx added outlive the detach and would confuse the next user of
        // the same loop device: drop them first.
        Succeeds({"partx", "-d", node_});
        Succeeds({"losetup", "-d", node_});
        node_.clear();
    }
}

std::string LoopDevice::Name() const {
    // The text after the last slash: /dev/loop7 gives loop7.
    return node_.substr(node_.rfind('/') + 1);
}

std::string LoopDevice::PartitionNode(int number) const {
    // /dev/loop7 and 2 give /dev/loop7p2.
    return node_ + "p" + std::to_string(number);
}

}  // namespace varnel
