#include "platform/linux/share_lock.h"

#include <fcntl.h>

#include <cerrno>

namespace win::linux_backend {

BOOL TakeShareLock(int fd, DWORD shareMode) {
    struct flock lock {};
    lock.l_type = (shareMode & FILE_SHARE_WRITE) != 0 ? F_RDLCK : F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file, however long it grows
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) {
        return TRUE;
    }
    if (errno == EAGAIN || errno == EACCES) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    return TRUE;  // no locks here (some network file systems): as before
}

}  // namespace win::linux_backend
