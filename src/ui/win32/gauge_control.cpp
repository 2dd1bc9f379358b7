/*
 * Draws a TGauge as a framed horizontal bar in a child window whose class is registered on first
 * use. The gauge's address sits in the first extra window slot and the WM_SETFONT font in the
 * second, and Paint reads both on every WM_PAINT. CreateGaugeControl hooks the gauge's OnChange so
 * that each change copies the text into the window and repaints it.
 */
#include "ui/win32/gauge_control.h"

#include <string>

#include "engine/job/gauge.h"

namespace varnel {

namespace {

constexpr const char* kGaugeClass = "VarnelGauge";
constexpr int kGaugeSlot = 0;                // the TGauge it shows
// Byte offset of the second LONG_PTR slot; cbWndExtra reserves exactly two slots.
constexpr int kFontSlot = sizeof(LONG_PTR);  // the font WM_SETFONT gave it

TGauge* GaugeOf(HWND control) {
    return reinterpret_cast<TGauge*>(GetWindowLongPtrA(control, kGaugeSlot));
}

void Paint(HWND control) {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(control, &paint);
    RECT whole;
    GetClientRect(control, &whole);
    FillRect(dc, &whole, GetSysColorBrush(COLOR_BTNSHADOW));
    RECT inner = whole;
    // Leaves a one-pixel shadow frame around the window-coloured interior.
    InflateRect(&inner, -1, -1);
    FillRect(dc, &inner, GetSysColorBrush(COLOR_WINDOW));

    const TGauge* gauge = GaugeOf(control);
    // Until CreateGaugeControl stores the address the slot reads null, so only the frame and
    // background are drawn.
    if (gauge != nullptr) {
        // The bar covers inner length × P × 0.01 pixels, truncated.
        RECT bar = whole;
        // A further pixel of background stays inside the frame. Example: a client 204 pixels wide
        // gives a 200-pixel bar, and at 47 percent it fills 200 × 47 × 0.01 = 94 pixels.
        InflateRect(&bar, -2, -2);
        const int filled = static_cast<int>((bar.right - bar.left) * gauge->Percent() * 0.01);
        // At zero width no brush is created or painted.
        if (filled > 0) {
            bar.right = bar.left + filled;
            const HBRUSH brush = CreateSolidBrush(RGB(0x7f, 0xb3, 0xd5));
            FillRect(dc, &bar, brush);
            DeleteObject(brush);
        }
        const auto font = reinterpret_cast<HFONT>(GetWindowLongPtrA(control, kFontSlot));
        // Without a WM_SETFONT the DC keeps its default font and nothing needs restoring.
        const HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        std::string text = gauge->Text();
        // Centred on the whole client area, not only on the filled part.
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &whole,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (oldFont != nullptr) {
            SelectObject(dc, oldFont);
        }
    }
    EndPaint(control, &paint);
}

LRESULT CALLBACK GaugeProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            Paint(control);
            return 0;
        case WM_ERASEBKGND:
            return 1;  // WM_PAINT covers every pixel
        case WM_SETFONT:
            SetWindowLongPtrA(control, kFontSlot, static_cast<LONG_PTR>(wParam));
            // LOWORD of lParam is the redraw flag of WM_SETFONT.
            if (LOWORD(lParam) != 0) {
                InvalidateRect(control, nullptr, FALSE);
            }
            return 0;
        case WM_GETFONT:
            return GetWindowLongPtrA(control, kFontSlot);
        default:
            return DefWindowProcA(control, message, wParam, lParam);
    }
}

void RegisterGaugeClass() {
    WNDCLASSEXA gaugeClass{};
    gaugeClass.cbSize = sizeof gaugeClass;
    gaugeClass.lpfnWndProc = GaugeProc;
    gaugeClass.cbWndExtra = 2 * sizeof(LONG_PTR);
    gaugeClass.hInstance = GetModuleHandleA(nullptr);
    gaugeClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    gaugeClass.lpszClassName = kGaugeClass;
    RegisterClassExA(&gaugeClass);  // fails harmlessly when it is registered already
}

}  // namespace

HWND CreateGaugeControl(HWND parent, TGauge& gauge) {
    RegisterGaugeClass();
    const HWND control =
        CreateWindowExA(0, kGaugeClass, gauge.Text().c_str(), WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                        parent, nullptr, GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(control, kGaugeSlot, reinterpret_cast<LONG_PTR>(&gauge));
    // The lambda holds the window handle and a reference to the gauge, not copies of the gauge's
    // values.
    gauge.OnChange = [control, &gauge] {
        SetWindowTextA(control, gauge.Text().c_str());
        InvalidateRect(control, nullptr, FALSE);
    };
    return control;
}

}  // namespace varnel
