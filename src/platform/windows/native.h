// Windows backend: the system's own API. Include it after every header of the layer, last:
// its macros would otherwise rewrite the layer's names. Inside namespace win the layer's
// types (HANDLE, DWORD, BOOL) hide the system's: the system's are written ::HANDLE, ::DWORD.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winioctl.h>

// INVALID_HANDLE_VALUE as the system's handle, for code inside namespace win, where the
// macro's HANDLE would name the layer's.
inline const ::HANDLE kSystemInvalidHandle = INVALID_HANDLE_VALUE;
