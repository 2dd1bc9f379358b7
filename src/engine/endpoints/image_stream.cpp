/*
 * Defaults: error text from the system's message, and every written image byte counted as held.
 */
#include "engine/endpoints/image_stream.h"

#include <limits>

#include "engine/endpoints/file_stream.h"

namespace varnel {

std::string ImageStream::LastErrorText() const {
    return SystemErrorText(LastError());
}

std::int64_t ImageStream::HeldImageBytes() const {
    return std::numeric_limits<std::int64_t>::max();
}

}  // namespace varnel
