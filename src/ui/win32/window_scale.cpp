/*
 * Reads the screen's dots per inch and falls back to 96 when there is no screen DC or the reading
 * is not positive. Scales kFontPixels by dpi/96 into a font, so at 144 dpi it becomes 1.5 times as
 * large, rounded. Registers window classes with DefWindowProcA as their procedure.
 */
#include "ui/win32/window_scale.h"

#include "ui/form/form_layout.h"

namespace varnel {

int ScreenDpi() {
    const HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? dpi : 96;
}

HFONT CreateWindowFont(int dpi) {
    // A negative height asks for the character height, without the internal leading.
    return CreateFontA(-MulDiv(kFontPixels, dpi, 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                       GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       FF_DONTCARE, kFontFace);
}

void RegisterWindowClass(const char* name, bool withIcon) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hIcon = withIcon ? LoadIconA(windowClass.hInstance, MAKEINTRESOURCEA(1)) : nullptr;
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    // The system-colour index plus one is how a class names a system colour as its background
    // brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name;
    RegisterClassExA(&windowClass);
}

}  // namespace varnel
