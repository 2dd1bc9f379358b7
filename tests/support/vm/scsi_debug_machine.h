// A QEMU virtual machine of a test's own, for tests on the real kernel's SCSI path: Debian's
// kernel (scripts/vm-kernel), an initramfs of busybox-static, the kernel's SCSI modules and a
// scsi_debug disk in RAM, /dev/sda and /dev/sg0 in the guest. A test runs a shell script in the
// guest and gets back what it printed: short text (sha256 lines, exit codes), never a disk's
// data.
//
// Each Run boots the machine anew and ends with its power-off.
// Everything the machine made goes with the object: the QEMU process is killed if it still
// runs (also when the test fails or times out, and by the kernel when the test program dies),
// and its folder with the initramfs and the console log is removed.
//
// Guard each test with
//     if (const std::string why = ScsiDebugMachine::WhyUnavailable(); !why.empty())
//         GTEST_SKIP() << why;
//
// KVM is used where /dev/kvm can be opened and boots the kernel; a host whose KVM cannot (a
// nested one that hangs) is noted in the kernel store, and the machine runs under TCG there.
// VARNEL_VM_ACCEL=kvm or tcg in the environment chooses instead.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/vm/guest_console.h"
#include "support/vm/guest_kernel.h"

namespace varnel {

// The scsi_debug disk of the guest.
struct ScsiDebugDisk {
    int sectorBytes = 512;  // its logical block size: 512, 1024, 2048 or 4096
    int sizeMegabytes = 16;
    // Blocks that fail every read with a medium error (sense 3/11/00); none when the count is
    // 0. Writes to them succeed.
    std::int64_t mediumErrorStart = 0;
    int mediumErrorCount = 0;
};

// A host program the guest runs, copied into the initramfs with the shared libraries it loads
// (at the paths the host has them); a statically linked one goes alone.
struct GuestProgram {
    std::string hostPath;
    std::string guestPath;  // for example "/bin/varnel-image"
};

class ScsiDebugMachine {
  public:
    // Empty when a machine can start here; else why not (no QEMU, no busybox-static, no kernel
    // package reachable). Fetches the kernel on its first call.
    static std::string WhyUnavailable();

    // Builds the initramfs. Throws std::runtime_error when a part is missing.
    explicit ScsiDebugMachine(const ScsiDebugDisk& disk,
                              const std::vector<GuestProgram>& programs = {});

    // Boots the machine, runs `script` with busybox's sh (PATH holds busybox and the programs'
    // folders, the current folder is /tmp, a tmpfs), powers it off and returns what happened.
    // A machine that has not powered off after `timeout` is killed: finished is then false.
    GuestRun Run(const std::string& script,
                 std::chrono::seconds timeout = std::chrono::seconds(300));

  private:
    GuestKernel kernel_;
    TempDir dir_;
    std::string initramfs_;  // the archive without the script
};

}  // namespace varnel
