// The progress gauge gg: a control that draws a TGauge as a horizontal bar with its percentage
// text centred on it, and repaints whenever one of the gauge's values changes. Its window text
// is the text drawn, such as "47%".
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace varnel {

class TGauge;

// Creates the control as a child of `parent`; it shows `gauge` until it is destroyed.
HWND CreateGaugeControl(HWND parent, TGauge& gauge);

}  // namespace varnel
