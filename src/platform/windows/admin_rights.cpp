// Windows backend: the process runs as an administrator, elevated where the system asks for it.
#include "platform/admin_rights.h"

// The system's API, last (see native.h), then the shell's IsUserAnAdmin.
#include "platform/windows/native.h"

#include <shlobj.h>

namespace layer {

bool HasAdministratorRights() {
    return ::IsUserAnAdmin() != FALSE;
}

}  // namespace layer
