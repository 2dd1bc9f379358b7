/*
 * Mounts and unmounts a size-limited tmpfs by running the mount and umount tools inside a TempDir
 * owned by the object. Availability is probed once by mounting a tiny tmpfs and unmounting it
 * again.
 */
#include "support/scoped_tmpfs.h"

#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "support/run_command.h"

namespace varnel {

namespace {

std::string SizeOption(std::int64_t sizeBytes) {
    // The size is given in whole kibibytes, rounded down; e.g. 100000 bytes gives size=97k.
    return "size=" + std::to_string(sizeBytes / 1024) + "k";
}

}  // namespace

bool ScopedTmpfs::Available() {
    return WhyUnavailable().empty();
}

std::string ScopedTmpfs::WhyUnavailable() {
    // The result is computed once per process, the first time it is asked for, and reused
    // afterwards.
    static const std::string why = []() -> std::string {
        if (::geteuid() != 0) {
            return "mounting a tmpfs needs root";
        }
        const TempDir probe;
        const std::string point = probe.File("mnt");
        std::filesystem::create_directory(point);
        if (RunCommand({"mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", point}).exitCode != 0) {
            return "a tmpfs cannot be mounted here";
        }
        RunCommand({"umount", point});
        return "";
    }();
    return why;
}

ScopedTmpfs::ScopedTmpfs(std::int64_t sizeBytes) : mountPoint_(dir_.File("mnt")) {
    std::filesystem::create_directory(mountPoint_);
    if (RunCommand({"mount", "-t", "tmpfs", "-o", SizeOption(sizeBytes), "tmpfs", mountPoint_})
            .exitCode != 0) {
        throw std::runtime_error("cannot mount a tmpfs on " + mountPoint_);
    }
    // Set only after a successful mount, so the destructor never unmounts what was not mounted; a
    // throwing constructor runs no destructor at all.
    mounted_ = true;
}

ScopedTmpfs::~ScopedTmpfs() {
    if (mounted_) {
        RunCommand({"umount", mountPoint_});
    }
}

void ScopedTmpfs::Resize(std::int64_t sizeBytes) {
    if (RunCommand({"mount", "-o", "remount," + SizeOption(sizeBytes), mountPoint_}).exitCode !=
        0) {
        throw std::runtime_error("cannot resize the tmpfs on " + mountPoint_);
    }
}

}  // namespace varnel
