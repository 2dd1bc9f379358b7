// Windows backend: GetLocaleInfoA, the system's own.
#include "platform/winapi.h"

// The system's API, last (see native.h).
#include "platform/windows/native.h"

namespace win {

int GetLocaleInfoA(LCID locale, LCTYPE type, char* data, int size) {
    return ::GetLocaleInfoA(locale, type, data, size);
}

}  // namespace win
