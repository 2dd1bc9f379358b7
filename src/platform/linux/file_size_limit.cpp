/*
 * Ignores SIGXFSZ once per process, through call_once, so that oversized writes fail with EFBIG.
 */
#include "platform/linux/file_size_limit.h"

#include <csignal>
#include <mutex>

namespace win::linux_backend {

void RefuseWritesPastTheFileSizeLimit() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
}

}  // namespace win::linux_backend
