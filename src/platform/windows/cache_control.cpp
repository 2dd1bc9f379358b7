// Windows backend: a read-back handle opened with FILE_FLAG_NO_BUFFERING reads past the
// system's cache, files included, so there is nothing to drop.
#include "platform/cache_control.h"

namespace layer {

win::BOOL DropCachedRange(win::HANDLE /*file*/, win::LONGLONG /*offset*/,
                          win::LONGLONG /*length*/) {
    win::SetLastError(win::ERROR_SUCCESS);
    return win::TRUE;
}

}  // namespace layer
