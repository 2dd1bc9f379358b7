/*
 * Sends the open device a control code that takes no input and fills the caller's buffer. A
 * refusal becomes EDeviceError with the system's text.
 */
#include "engine/endpoints/device_query.h"

#include "engine/endpoints/file_stream.h"
#include "engine/errors.h"
#include "engine/format.h"

namespace varnel {

using namespace win;

void QueryDevice(TFileStream& stream, DWORD code, unsigned char* answer, DWORD size,
                 const char* what) {
    DWORD returned = 0;
    if (!DeviceIoControl(stream.Handle(), code, nullptr, 0, answer, size, &returned, nullptr)) {
        // Taken before the message is built, since the calls that build it could change the
        // thread's last error.
        const DWORD error = GetLastError();
        throw EDeviceError(Format("Cannot read the %s of \"%s\". %s", what,
                                  GetFullPathNameA(stream.FileName()).c_str(),
                                  SystemErrorText(error).c_str()));
    }
}

}  // namespace varnel
