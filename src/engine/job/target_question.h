// What the user agrees to before a target is written: a disk, volume or character device is
// overwritten only after a Yes, and an image is fitted to a smaller target only when allowed.
#pragma once

#include "engine/copy/copy_plan.h"

namespace varnel {

class WindowServices;

// Asks the window before the checked plan's target is written: whether a fitted image may go
// without its end (WindowServices::AcceptFit), and whether a disk, volume or character device
// may be overwritten (the device question, which says what the fit leaves out). After a Yes,
// the file systems mounted on the device are unmounted and the plan is made and checked again
// with the device as it is then: it must still be the device the question described
// (EDeviceError otherwise, or when unmounting fails). False when the user declined.
bool ConfirmTarget(WindowServices& window, CopyPlan& plan);

}  // namespace varnel
