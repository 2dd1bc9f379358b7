// Linux backend: a new file under a made-up name (mkstemp).
#include "platform/temporary_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/linux/error_codes.h"

namespace layer {

// Creates the file, so the name is taken, then closes it and returns only its path. The file stays
// on disk. An empty folder means the current directory.
std::string CreateTemporaryFile(const std::string& folder) {
    const std::string pattern = (folder.empty() ? std::string(".") : folder) + "/.varnel-XXXXXX";
    // mkostemp rewrites the six X's in place, so it needs a writable, zero-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // O_CLOEXEC keeps the descriptor from passing to programs started with exec.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        win::SetLastError(win::linux_backend::WindowsError(errno));
        return "";
    }
    ::close(fd);
    win::SetLastError(win::ERROR_SUCCESS);
    return name.data();
}

}  // namespace layer
