// Operations of this program's own that the Windows API offers no single call for. They are
// not Windows names: each backend builds them from what its system has.
#pragma once

#include <string>

#include "platform/winapi.h"

namespace layer {

// Claims the disk or volume open on `device` (opened for reading and writing) for writes
// through this handle alone, for as long as it stays open. A disk is claimed with every
// volume on it. FALSE with the reason in GetLastError() when something else holds the device
// or a volume on it: a mounted file system that cannot be taken off, open files, another
// program's claim. Nothing stays claimed after a refusal. A handle on a plain file needs no
// claim: TRUE. Until a device handle is claimed, writes through it are refused.
win::BOOL ClaimDevice(win::HANDLE device);

// Whether ClaimDevice would succeed now, without claiming anything or taking any file system
// off: TRUE, or FALSE with the reason in GetLastError().
win::BOOL CheckDeviceClaim(win::HANDLE device);

// True when `path` names a device of the host directly (a device node, or a link to one),
// outside the Windows device namespace, so that writing it overwrites a disk or a partition.
bool NamesHostDevice(const std::string& path);

}  // namespace layer
