// The window's sizes at the screen's setting: every position and size is designed for 96 dots
// per inch and scaled in proportion, and so is the font, SimSun at 12 pixels; and the class the
// program's windows are made of.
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

// Registers the class of a top-level window of the program: the button-face background, the
// arrow cursor, the program's icon when `withIcon`. Each window sets its own procedure when it is
// created. Registering a class twice fails harmlessly.
void RegisterWindowClass(const char* name, bool withIcon);

}  // namespace varnel
