// The window's sizes at the screen's setting: every position and size is designed for 96 dots
// per inch and scaled in proportion, and so is the font, SimSun at 12 pixels.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace varnel {

struct WindowScale {
    int dpi = 96;
    int operator()(int designed) const { return MulDiv(designed, dpi, 96); }
};

// The dots per inch of the screen as the system reports them to this program.
int ScreenDpi();

// SimSun with a character height of 12 pixels at 96 dpi, scaled to `dpi`. The caller frees it.
HFONT CreateWindowFont(int dpi);

}  // namespace varnel
