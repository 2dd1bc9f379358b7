// The maker's web page, opened by the link button Button3 and by Help > About.
#pragma once

#include "ui/form/form_texts.h"

namespace varnel {

// Opens the page in the default browser; whether anything opened is not looked at.
void OpenMakerPage();

}  // namespace varnel
