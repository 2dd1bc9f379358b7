// Keeping the system's cache out of a read-back. An operation of this program's own: Windows
// reads past its cache through a handle opened with FILE_FLAG_NO_BUFFERING, files included;
// a backend whose system cannot do that for files drops the cached bytes instead.
#pragma once

#include "platform/winapi.h"

namespace layer {

// Makes the next reads of bytes [offset, offset + length) through `file` come from the disk,
// not from the system's cache: the cached pages of a file that were written and flushed are
// dropped. Nothing to do where the handle reads past the cache already (a device opened with
// FILE_FLAG_NO_BUFFERING, any handle so opened on Windows). A file system that keeps files in
// memory only (tmpfs) has nothing below its cache: its bytes are what there is. FALSE with the
// reason in GetLastError() when the system refused.
win::BOOL DropCachedRange(win::HANDLE file, win::LONGLONG offset, win::LONGLONG length);

}  // namespace layer
