// Linux backend: the share modes of Windows for regular files. Windows refuses an open for
// writing while another handle denies writing, and one that denies writing while another
// handle writes (ERROR_SHARING_VIOLATION). The backend keeps that rule with open file
// description locks over the whole file: a writer that shares writing holds a shared lock, one
// that denies writing an exclusive one. Readers take none.
#pragma once

#include "platform/winapi.h"

namespace win::linux_backend {

// Takes the lock of a descriptor just opened for writing a regular file with `shareMode`; FALSE
// with ERROR_SHARING_VIOLATION when another open of the file holds one that conflicts. A file
// system that keeps no such locks leaves the file unlocked.
BOOL TakeShareLock(int fd, DWORD shareMode);

}  // namespace win::linux_backend
