// Linux backend: dropping a file's cached pages before it is read back.
#include "platform/cache_control.h"

#include <fcntl.h>

#include "platform/linux/error_codes.h"
#include "platform/linux/handle_table.h"

namespace layer {

win::BOOL DropCachedRange(win::HANDLE file, win::LONGLONG offset, win::LONGLONG length) {
    const auto info = win::linux_backend::FindHandle(file);
    if (!info) {
        win::SetLastError(win::ERROR_INVALID_HANDLE);
        return win::FALSE;
    }
    if (info->sectorBytes != 0 && !info->strictSectors) {
        return win::TRUE;  // a block device opened with O_DIRECT: its reads bypass the cache
    }
    // Files are read through the cache: O_DIRECT is refused by some file systems and needs
    // alignments each reports in its own way. Pages that were written and flushed are clean,
    // and the kernel drops clean pages when told so; the reads then come from the disk.
    const int error = ::posix_fadvise(info->fd, offset, length, POSIX_FADV_DONTNEED);
    if (error != 0) {
        return win::linux_backend::FailWithHostError(error);
    }
    win::SetLastError(win::ERROR_SUCCESS);
    return win::TRUE;
}

}  // namespace layer
