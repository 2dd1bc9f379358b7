// A file of this program's own beside the user's files, under a name that no other file has.
#pragma once

#include <string>

namespace layer {

// Creates a new, empty file in `folder` (empty: the current folder) under a name made up for
// it, which no file had: its path, or an empty text with the reason in GetLastError() when
// the folder does not take it (missing, read-only, full).
std::string CreateTemporaryFile(const std::string& folder);

}  // namespace layer
