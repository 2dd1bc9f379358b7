// Fixed-size answers of the driver behind an open disk or volume, and the numbers in them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/winapi.h"

namespace varnel {

class TFileStream;

// Fills `answer` (`size` bytes) with the driver's answer to the control code. A refusal raises
// EDeviceError "Cannot read the <what> of "<full path>". <system text>".
void QueryDevice(TFileStream& stream, win::DWORD code, unsigned char* answer, win::DWORD size,
                 const char* what);

}  // namespace varnel
