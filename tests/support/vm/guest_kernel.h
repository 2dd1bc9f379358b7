// The kernel the test's virtual machines boot: Debian's current kernel package, fetched and
// unpacked under build/ by scripts/vm-kernel (never installed on this machine).
#pragma once

#include <optional>
#include <string>

namespace varnel {

struct GuestKernel {
    std::string image;    // boot/vmlinuz-*
    std::string modules;  // lib/modules/RELEASE
    std::string store;    // the folder scripts/vm-kernel keeps its kernels in
};

// The kernel, fetched on first use; nullopt with `whyNot` set when none can be had (no
// network and none fetched before, no apt). Asked once per test program.
std::optional<GuestKernel> FindGuestKernel(std::string& whyNot);

// The bytes of the module `name` (scsi_debug, crc-t10dif, ...), uncompressed. Throws
// std::runtime_error when the kernel has no such module.
std::string ModuleBytes(const GuestKernel& kernel, const std::string& name);

}  // namespace varnel
