// Linux backend: a write past the process's file-size limit (ulimit -f) fails with
// ERROR_FILE_TOO_LARGE, as it would on Windows, instead of ending the process with SIGXFSZ.
#pragma once

namespace win::linux_backend {

// Has the system refuse such a write (EFBIG) rather than signal; done once per process.
void RefuseWritesPastTheFileSizeLimit();

}  // namespace win::linux_backend
