/*
 * Gets the guest kernel by running the fetch script once per process, then finds the kernel image
 * and the module folder inside the folder the script reports. It reads named modules from that
 * folder, decompressing xz or zstd ones with the host's tools.
 */
#include "support/vm/guest_kernel.h"

#include <filesystem>
#include <stdexcept>

#include "support/run_command.h"
#include "support/temp_dir.h"

namespace varnel {

namespace {

namespace fs = std::filesystem;

// The only entry of `folder` whose name starts with `prefix`; empty when there is none.
std::string OnlyEntry(const fs::path& folder, const std::string& prefix) {
    std::error_code error;
    std::string found;
    // The error_code form gives no entries for a missing folder, so the result is empty instead of
    // an exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0) {
            // A second match makes the choice ambiguous, so the result is empty.
            if (!found.empty()) {
                return {};
            }
            found = entry.path().string();
        }
    }
    return found;
}

std::optional<GuestKernel> Fetch(std::string& whyNot) {
    const std::string store = VARNEL_VM_KERNEL_STORE;
    const CommandResult fetched = RunCommand({VARNEL_VM_KERNEL_SCRIPT, store});
    std::string folder = fetched.output;
    while (!folder.empty() && folder.back() == '\n') {
        folder.pop_back();
    }
    // The folder is the script's last non-empty line. With no newline left, rfind gives npos, and
    // npos + 1 wraps to 0, which takes the whole text.
    folder = folder.substr(folder.rfind('\n') + 1);
    if (fetched.exitCode != 0 || folder.empty()) {
        whyNot =
            "no kernel package for the virtual machine can be fetched (scripts/vm-kernel "
            "says why)";
        return std::nullopt;
    }
    GuestKernel kernel;
    kernel.store = store;
    kernel.image = OnlyEntry(fs::path(folder) / "boot", "vmlinuz-");
    kernel.modules = OnlyEntry(fs::path(folder) / "lib" / "modules", "");
    if (kernel.image.empty() || kernel.modules.empty()) {
        whyNot = "the kernel package unpacked in " + folder + " has no single kernel and modules";
        return std::nullopt;
    }
    return kernel;
}

}  // namespace

std::optional<GuestKernel> FindGuestKernel(std::string& whyNot) {
    static std::string fetchError;
    // Function-local statics run Fetch only on the first call, even across threads. Later calls
    // get the same kernel and the same message, which is empty on success.
    static const std::optional<GuestKernel> kernel = Fetch(fetchError);
    whyNot = fetchError;
    return kernel;
}

std::string ModuleBytes(const GuestKernel& kernel, const std::string& name) {
    struct Form {
        const char* suffix;
        const char* decompressor;  // nullptr: taken as it is
    };
    const Form forms[] = {{".ko", nullptr}, {".ko.xz", "xz"}, {".ko.zst", "zstd"}};
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kernel.modules)) {
        const std::string file = entry.path().filename().string();
        for (const Form& form : forms) {
            // A file such as "sd_mod.ko.zst" matches "sd_mod" in the zstd form; the first matching
            // file the walk meets is the one used.
            if (file != name + form.suffix) {
                continue;
            }
            if (form.decompressor == nullptr) {
                return ReadWholeFile(entry.path().string());
            }
            const CommandResult plain =
                RunCommand({form.decompressor, "-dc", entry.path().string()});
            if (plain.exitCode != 0) {
                throw std::runtime_error(std::string("cannot decompress ") + entry.path().string() +
                                         " with " + form.decompressor);
            }
            return plain.output;
        }
    }
    throw std::runtime_error("the kernel in " + kernel.modules + " has no module " + name);
}

}  // namespace varnel
