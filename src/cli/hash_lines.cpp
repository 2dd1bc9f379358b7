/*
 * Chooses the hash lines: the file's hash plus an image-hash comment when there is a file hash,
 * otherwise the image hash alone.
 */
#include "cli/hash_lines.h"

namespace varnel {

std::string HashLines(const CopyResult& copy, const std::string& target) {
    if (!copy.fileSha256.empty()) {
        return copy.fileSha256 + "  " + target + "\n# image inside: " + copy.sha256 + "\n";
    }
    if (!copy.sha256.empty()) {
        return copy.sha256 + "  " + target + "\n";
    }
    return "";
}

}  // namespace varnel
