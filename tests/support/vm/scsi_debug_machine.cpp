#include "support/vm/scsi_debug_machine.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <thread>

#include "support/vm/child_process.h"
#include "support/vm/cpio_archive.h"
#include "support/vm/shared_libraries.h"

namespace varnel {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The kernel modules of the SCSI path, in the order they are inserted, scsi_debug last.
const char* const kModules[] = {
    "scsi_common",    "crct10dif_common", "crct10dif_generic", "crc-t10dif", "crc64",
    "crc64-rocksoft", "t10-pi",           "scsi_mod",          "sd_mod",     "sg"};
constexpr const char* kModuleFolder = "/lib/varnel-modules";
constexpr const char* kScriptPath = "/varnel-test.sh";

// A KVM that has not started the guest's init by then never will (a nested KVM that hangs
// in the kernel's early boot): the machine boots under TCG instead.
constexpr auto kKvmBootDeadline = std::chrono::seconds(20);
constexpr auto kPollInterval = std::chrono::milliseconds(50);

// The first file named `name` in a folder of PATH; empty when there is none.
std::string OnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= folders.size();) {
        std::size_t end = folders.find(':', start);
        end = end == std::string::npos ? folders.size() : end;
        const fs::path candidate = fs::path(folders.substr(start, end - start)) / name;
        std::error_code error;
        if (end > start && fs::is_regular_file(candidate, error)) {
            return candidate.string();
        }
        start = end + 1;
    }
    return {};
}

std::string ModuleParameters(const ScsiDebugDisk& disk) {
    std::string parameters = "dev_size_mb=" + std::to_string(disk.sizeMegabytes) +
                             " sector_size=" + std::to_string(disk.sectorBytes);
    if (disk.mediumErrorCount > 0) {
        // opts=2 turns the medium errors on.
        parameters += " opts=2 medium_error_start=" + std::to_string(disk.mediumErrorStart) +
                      " medium_error_count=" + std::to_string(disk.mediumErrorCount);
    }
    return parameters;
}

// The guest's /init: mounts, inserts the modules, waits for the disk, runs the test's script
// between the markers and powers off. @NAME@ stands for a value filled in by InitScript.
constexpr const char* kInitTemplate = R"(#!/bin/busybox sh
/bin/busybox mkdir -p /proc /sys /dev /tmp /sbin /usr/bin /usr/sbin
/bin/busybox --install -s
export PATH=@PATH@
mount -t devtmpfs devtmpfs /dev
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t tmpfs tmpfs /tmp
echo @UP@
echo 1 >/proc/sys/kernel/printk
setup() {
    for module in @MODULES@; do
        insmod @MODULE_FOLDER@/$module.ko || return 1
    done
    insmod @MODULE_FOLDER@/scsi_debug.ko @PARAMETERS@ || return 1
    for i in $(seq 200); do
        [ -b /dev/sda ] && [ -c /dev/sg0 ] && return 0
        usleep 50000
    done
    return 1
}
if setup; then
    echo @BEGIN@
    cd /tmp
    sh @SCRIPT@ </dev/null 2>&1
    status=$?
    echo
    echo "@END@ $status"
else
    echo @SETUP_FAILED@
    dmesg | tail -n 20
fi
sync
poweroff -f
)";

std::string InitScript(const ScsiDebugDisk& disk, const std::string& path) {
    std::string modules;
    for (const char* module : kModules) {
        modules += modules.empty() ? module : std::string(" ") + module;
    }
    const std::pair<std::string, std::string> values[] = {
        {"@PATH@", path},
        {"@UP@", kGuestUpMarker},
        {"@MODULES@", modules},
        {"@MODULE_FOLDER@", kModuleFolder},
        {"@PARAMETERS@", ModuleParameters(disk)},
        {"@BEGIN@", kGuestBeginMarker},
        {"@SCRIPT@", kScriptPath},
        {"@END@", kGuestEndMarker},
        {"@SETUP_FAILED@", kGuestSetupFailedMarker},
    };
    std::string script = kInitTemplate;
    for (const auto& [name, value] : values) {
        for (std::size_t at = script.find(name); at != std::string::npos;
             at = script.find(name, at + value.size())) {
            script.replace(at, name.size(), value);
        }
    }
    return script;
}

void AddHostFile(CpioArchive& archive, const std::string& guestPath, const std::string& hostPath) {
    const std::string bytes = ReadWholeFile(hostPath);
    if (bytes.empty()) {
        throw std::runtime_error("cannot read " + hostPath);
    }
    archive.AddFile(guestPath, bytes, 0755);
}

// Adds the programs and the shared libraries they load; returns the guest's PATH, which holds
// their folders.
std::string AddPrograms(CpioArchive& archive, const std::vector<GuestProgram>& programs) {
    std::set<std::string> libraries;
    std::vector<std::string> folders = {"/bin", "/sbin", "/usr/bin", "/usr/sbin"};
    for (const GuestProgram& program : programs) {
        AddHostFile(archive, program.guestPath, program.hostPath);
        const std::vector<std::string> needed = SharedLibraries(program.hostPath);
        libraries.insert(needed.begin(), needed.end());
        const std::string folder = fs::path(program.guestPath).parent_path().string();
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(folder);
        }
    }
    for (const std::string& library : libraries) {
        AddHostFile(archive, library, library);
    }
    std::string path;
    for (const std::string& folder : folders) {
        path += (path.empty() ? "" : ":") + folder;
    }
    return path;
}

void AddModules(CpioArchive& archive, const GuestKernel& kernel) {
    std::vector<std::string> modules(std::begin(kModules), std::end(kModules));
    modules.push_back("scsi_debug");
    for (const std::string& module : modules) {
        archive.AddFile(std::string(kModuleFolder) + "/" + module + ".ko",
                        ModuleBytes(kernel, module), 0644);
    }
}

// The host's kernel release: a KVM verdict holds for it only.
std::string HostRelease() {
    std::string release = ReadWholeFile("/proc/sys/kernel/osrelease");
    while (!release.empty() && release.back() == '\n') {
        release.pop_back();
    }
    return release;
}

std::string KvmVerdictFile(const GuestKernel& kernel) {
    return (fs::path(kernel.store) / "kvm-hangs").string();
}

// The accelerator VARNEL_VM_ACCEL names; empty when it names none.
std::string ForcedAccelerator() {
    const char* chosen = std::getenv("VARNEL_VM_ACCEL");
    return chosen != nullptr ? chosen : "";
}

// KVM where /dev/kvm opens and this host's KVM is not known to hang; TCG otherwise.
std::string ChosenAccelerator(const GuestKernel& kernel) {
    if (const std::string forced = ForcedAccelerator(); !forced.empty()) {
        return forced;
    }
    std::ifstream device("/dev/kvm", std::ios::in | std::ios::out | std::ios::binary);
    if (!device || ReadWholeFile(KvmVerdictFile(kernel)) == HostRelease()) {
        return "tcg";
    }
    return "kvm";
}

// One boot of the machine, up to its power-off.
struct Boot {
    std::string console;  // the serial console, without carriage returns
    std::string qemuMessages;
    bool timedOut = false;
    double seconds = 0;

    bool Up() const { return console.find(kGuestUpMarker) != std::string::npos; }
};

// Boots QEMU and waits for its end, or until `timeout`; with `probing`, gives up after
// kKvmBootDeadline unless the guest's init has started by then.
Boot BootOnce(const GuestKernel& kernel, const TempDir& dir, const std::string& accelerator,
              const std::string& initrd, std::chrono::seconds timeout, bool probing) {
    const std::string console = dir.File("console.log");
    const std::string qemuLog = dir.File("qemu.log");
    std::filesystem::remove(console);
    const Clock::time_point start = Clock::now();
    Boot boot;
    {
        ChildProcess qemu(
            {"qemu-system-x86_64", "-accel", accelerator, "-m", "1024", "-smp", "1", "-nodefaults",
             "-display", "none", "-no-reboot", "-serial", "file:" + console, "-kernel",
             kernel.image, "-initrd", initrd, "-append", "console=ttyS0 panic=-1 quiet loglevel=1"},
            qemuLog);
        while (!qemu.Ended()) {
            const auto elapsed = Clock::now() - start;
            if (probing && elapsed > kKvmBootDeadline &&
                ReadWholeFile(console).find(kGuestUpMarker) == std::string::npos) {
                break;
            }
            if (elapsed > timeout) {
                boot.timedOut = true;
                break;
            }
            std::this_thread::sleep_for(kPollInterval);
        }
    }
    boot.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    boot.console = ReadWholeFile(console);
    std::erase(boot.console, '\r');
    boot.qemuMessages = ReadWholeFile(qemuLog);
    return boot;
}

}  // namespace

std::string ScsiDebugMachine::WhyUnavailable() {
    if (OnPath("qemu-system-x86_64").empty()) {
        return "qemu-system-x86_64 is not installed (scripts/deps installs qemu-system-x86)";
    }
    if (OnPath("busybox").empty()) {
        return "busybox is not installed (scripts/deps installs busybox-static)";
    }
    std::string whyNot;
    if (!FindGuestKernel(whyNot)) {
        return whyNot;
    }
    return {};
}

ScsiDebugMachine::ScsiDebugMachine(const ScsiDebugDisk& disk,
                                   const std::vector<GuestProgram>& programs) {
    std::string whyNot;
    const std::optional<GuestKernel> kernel = FindGuestKernel(whyNot);
    if (!kernel) {
        throw std::runtime_error(whyNot);
    }
    kernel_ = *kernel;

    CpioArchive archive;
    std::vector<GuestProgram> all = {{OnPath("busybox"), "/bin/busybox"}};
    all.insert(all.end(), programs.begin(), programs.end());
    const std::string path = AddPrograms(archive, all);
    AddModules(archive, kernel_);
    archive.AddFile("/init", InitScript(disk, path), 0755);
    initramfs_ = archive.Finish();
}

GuestRun ScsiDebugMachine::Run(const std::string& script, std::chrono::seconds timeout) {
    CpioArchive scriptArchive;
    scriptArchive.AddFile(kScriptPath, script, 0755);
    const std::string initrd =
        dir_.WriteFile("initramfs.cpio", initramfs_ + scriptArchive.Finish());

    std::string accelerator = ChosenAccelerator(kernel_);
    const bool probing = accelerator == "kvm" && ForcedAccelerator().empty();
    Boot boot = BootOnce(kernel_, dir_, accelerator, initrd, timeout, probing);
    if (probing && !boot.Up() && !boot.timedOut) {
        // KVM could not start the guest: note it for this host, and boot under TCG.
        std::ofstream(KvmVerdictFile(kernel_)) << HostRelease();
        accelerator = "tcg";
        boot = BootOnce(kernel_, dir_, accelerator, initrd, timeout, false);
    }
    GuestRun run;
    run.accelerator = accelerator;
    run.seconds = boot.seconds;
    ReadGuestConsole(boot.console, run);
    if (!boot.qemuMessages.empty()) {
        run.console += "\n[QEMU] " + boot.qemuMessages;
    }
    if (boot.timedOut) {
        run.console += "\n[killed after " + std::to_string(timeout.count()) + " s]";
    }
    return run;
}

}  // namespace varnel
