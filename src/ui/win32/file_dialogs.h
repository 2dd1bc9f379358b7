// The file dialogs of the source and target image items, on GetOpenFileNameA and
// GetSaveFileNameA.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <optional>
#include <string>

namespace varnel {

// od: an empty name, no file-type filter, the read-only box hidden; the named file need not
// exist. Gives the confirmed name with its full path, or nothing when the user cancelled.
std::optional<std::string> RunOpenDialog(HWND owner);

// sd: the filters of kSaveFilters, "Disk Image(*.img)" chosen, a question before an existing
// file is overwritten, the read-only box hidden, no default extension (a name typed without
// one is taken as typed, unless another filter was chosen: see SavedTarget); `offered` is the
// name it opens with.
std::optional<std::string> RunSaveDialog(HWND owner, const std::string& offered);

}  // namespace varnel
