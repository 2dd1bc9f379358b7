// Whether this program runs with the rights of an administrator, who may open disks and volumes
// directly: what a refused open is to be blamed on.
#pragma once

namespace layer {

// True when the calling thread acts with an administrator's rights: on Linux its file-system
// user is root, on Windows the process runs elevated as an administrator.
bool HasAdministratorRights();

}  // namespace layer
