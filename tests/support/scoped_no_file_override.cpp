/*
 * Drops the two file-permission override capabilities from the calling thread's effective set
 * through raw capget and capset calls. The previous effective sets are remembered so the
 * destructor can restore them, and it does so only if the drop succeeded.
 */
#include "support/scoped_no_file_override.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace varnel {

namespace {

// The calling thread's capabilities (pid 0), as capget and capset take them.
bool Capabilities(__user_cap_data_struct (&data)[2], bool set) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

// Both bits lie below 32, so they sit in the first of the two 32-bit capability words.
constexpr unsigned kFileOverride = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

}  // namespace

bool ScopedNoFileOverride::Available() {
    __user_cap_data_struct data[2] = {};
    // The bits must be in the permitted set, because only permitted capabilities can be made
    // effective again afterwards.
    return ::geteuid() == 0 && Capabilities(data, false) &&
           (data[0].permitted & kFileOverride) == kFileOverride;
}

std::string ScopedNoFileOverride::WhyUnavailable() {
    return "only root with the capabilities to override file rights can give them up";
}

ScopedNoFileOverride::ScopedNoFileOverride() {
    __user_cap_data_struct data[2] = {};
    if (!Capabilities(data, false)) {
        return;
    }
    effective_[0] = data[0].effective;
    effective_[1] = data[1].effective;
    data[0].effective &= ~kFileOverride;
    // Only the effective set is narrowed; permitted is kept, which is what lets the destructor
    // raise the bits again.
    taken_ = Capabilities(data, true);
}

ScopedNoFileOverride::~ScopedNoFileOverride() {
    __user_cap_data_struct data[2] = {};
    if (!taken_ || !Capabilities(data, false)) {
        return;
    }
    data[0].effective = effective_[0];
    data[1].effective = effective_[1];
    Capabilities(data, true);
}

}  // namespace varnel
