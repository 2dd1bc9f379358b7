#include "engine/endpoints/image_stream.h"

#include "engine/endpoints/file_stream.h"

namespace varnel {

std::string ImageStream::LastErrorText() const {
    return SystemErrorText(LastError());
}

}  // namespace varnel
