// Linux backend: the file-system user of the calling thread, which the kernel checks a file's
// rights against.
#include "platform/admin_rights.h"

#include <sys/fsuid.h>

namespace layer {

bool HasAdministratorRights() {
    // An invalid user changes nothing: the call only answers the thread's file-system user.
    return ::setfsuid(static_cast<uid_t>(-1)) == 0;
}

}  // namespace layer
