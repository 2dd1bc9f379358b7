/*
 * Keeps a file's bytes in a string: reads copy from a cursor that Seek moves, while writes always
 * append, ignoring the cursor.
 */
#include "compressed/memory_file.h"

#include <algorithm>
#include <cstring>

namespace varnel {

std::size_t MemoryFile::Read(void* buffer, std::size_t count) {
    if (position_ >= Length()) {
        return 0;
    }
    // A cursor sought past the end makes the early return give 0.
    const auto n = std::min<std::size_t>(count, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += static_cast<std::int64_t>(n);
    return n;
}

void MemoryFile::Write(const void* data, std::size_t count) {
    bytes_.append(static_cast<const char*>(data), count);
}

void MemoryFile::Truncate(std::int64_t length) {
    bytes_.resize(static_cast<std::size_t>(length));
}

}  // namespace varnel
