// The lines varnel-image prints for --hash.
#pragma once

#include <string>

#include "engine/copy/copy_result.h"

namespace varnel {

// The hash lines of the image `copy` wrote to `target` (as the command line named it), each
// ending in a newline: the image's SHA-256 as sha256sum prints it, so that `sha256sum -c`
// checks an image file later; for a file that holds more than the image (a compressed one), the
// file's own in that form and the image's on a comment line, which `sha256sum -c` passes over.
// Empty when nothing was hashed.
std::string HashLines(const CopyResult& copy, const std::string& target);

}  // namespace varnel
