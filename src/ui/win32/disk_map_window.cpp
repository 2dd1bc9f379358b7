/*
 * Builds and runs the disk-map window. The constructor creates a hidden tool window owned by the
 * main window, with one static control for each Label entry of DiskMapControls, and stores itself
 * in the window's user data so WindowProc can reach it. LayOut sizes the controls, the font and
 * the frame for a dpi. SetView copies a view, sets the labels' texts and asks for a repaint, and
 * Paint draws the picture's cells and the legend's squares onto the window. WM_NCDESTROY clears
 * the handles, so the destructor skips a window that is already gone.
 */
#include "ui/win32/disk_map_window.h"

#include <commctrl.h>

#include <string>

namespace varnel {

namespace {

constexpr const char* kWindowClass = "TDiskMap";
constexpr DWORD kWindowStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;

COLORREF ToColorRef(Colour colour) {
    return RGB(colour.red, colour.green, colour.blue);
}

// Each fill creates and deletes its own brush, so no GDI object outlives the call.
void Fill(HDC dc, const RECT& rect, Colour colour) {
    const HBRUSH brush = CreateSolidBrush(ToColorRef(colour));
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

}  // namespace

DiskMapWindow::DiskMapWindow(HWND owner) : owner_(owner), view_(EmptyDiskMapView()) {
    RegisterWindowClass(kWindowClass, false);
    // The window starts at zero size and Open measures it with GetWindowRect, so LayOut must run
    // before Open for the placement to be right.
    hwnd_ = CreateWindowExA(WS_EX_TOOLWINDOW, kWindowClass, kDiskMapTitle, kWindowStyle, 0, 0, 0, 0,
                            owner, nullptr, GetModuleHandleA(nullptr), nullptr);
    // The user data is stored before the procedure is swapped, so every message WindowProc
    // receives finds the object.
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowProc));
    // Only Label entries get a control; the picture and the squares keep null slots and are drawn
    // by Paint.
    for (const DiskMapControlSpec& spec : DiskMapControls()) {
        if (spec.kind == DiskMapControlKind::Label) {
            controls_[IndexOf(spec.id)] =
                CreateWindowExA(0, WC_STATICA, "", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0,
                                0, 0, 0, hwnd_, nullptr, GetModuleHandleA(nullptr), nullptr);
        }
    }
    SetView(view_);
}

DiskMapWindow::~DiskMapWindow() {
    if (hwnd_ != nullptr) {
        // With the user data cleared, WindowProc hands the destruction messages straight to
        // DefWindowProcA instead of touching this object.
        SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
    if (font_ != nullptr) {
        DeleteObject(font_);
    }
}

// The far edges are scaled from left+width rather than by adding a scaled width: left 10, width 20
// gives right scale_(30), so rectangles that share an edge still meet after rounding.
RECT DiskMapWindow::Scaled(const FormRect& rect) const {
    return {scale_(rect.left), scale_(rect.top), scale_(rect.left + rect.width),
            scale_(rect.top + rect.height)};
}

void DiskMapWindow::LayOut(int dpi) {
    scale_.dpi = dpi;
    // The old font is deleted only after every control holds the new one, so no control is left
    // with a deleted font.
    const HFONT previous = font_;
    font_ = CreateWindowFont(dpi);
    for (const DiskMapControlSpec& spec : DiskMapControls()) {
        if (const HWND control = Control(spec.id)) {
            const RECT place = Scaled(spec.rect);
            MoveWindow(control, place.left, place.top, place.right - place.left,
                       place.bottom - place.top, TRUE);
            SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
        }
    }
    if (previous != nullptr) {
        DeleteObject(previous);
    }
    // AdjustWindowRectEx adds the caption and borders, so the client area comes out at exactly the
    // scaled layout size.
    RECT frame{0, 0, scale_(kDiskMapClientWidth), scale_(kDiskMapClientHeight)};
    AdjustWindowRectEx(&frame, kWindowStyle, FALSE, WS_EX_TOOLWINDOW);
    SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void DiskMapWindow::SetView(const DiskMapView& view) {
    view_ = view;
    for (const DiskMapControlSpec& spec : DiskMapControls()) {
        if (const HWND control = Control(spec.id)) {
            SetWindowTextA(control, DiskMapText(view_, spec.id).c_str());
        }
    }
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void DiskMapWindow::Open() {
    // Only a hidden window is placed beside the owner; an open one keeps its position and is just
    // raised.
    if (!IsWindowVisible(hwnd_)) {
        RECT main;
        RECT frame;
        GetWindowRect(owner_, &main);
        GetWindowRect(hwnd_, &frame);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoA(MonitorFromWindow(owner_, MONITOR_DEFAULTTONEAREST), &monitor);
        const RECT& work = monitor.rcWork;
        const ScreenPoint place =
            DiskMapPlace({main.left, main.top, main.right - main.left, main.bottom - main.top},
                         frame.right - frame.left, frame.bottom - frame.top,
                         {work.left, work.top, work.right - work.left, work.bottom - work.top});
        SetWindowPos(hwnd_, nullptr, place.x, place.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    }
    SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void DiskMapWindow::Paint() {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(hwnd_, &paint);
    const DiskMapControlSpec& picture = DiskMapControl(DiskMapControlId::Picture);
    const RECT frame = Scaled(picture.rect);
    FillRect(dc, &frame, GetSysColorBrush(COLOR_BTNSHADOW));
    RECT inside = frame;
    InflateRect(&inside, -1, -1);
    Fill(dc, inside, kDiskMapBackground);
    // CellRect is relative to the picture, so each cell is shifted by the picture's origin in form
    // units before scaling. With no cells in the view, every cell gets kDiskMapEmptyCell;
    // otherwise cells must hold at least kDiskMapCells entries.
    for (std::size_t cell = 0; cell < kDiskMapCells; ++cell) {
        FormRect rect = CellRect(cell);
        rect.left += picture.rect.left;
        rect.top += picture.rect.top;
        Fill(dc, Scaled(rect),
             view_.cells.empty() ? kDiskMapEmptyCell : ColourOf(view_.cells[cell]));
    }
    for (const DiskMapControlSpec& spec : DiskMapControls()) {
        if (spec.kind == DiskMapControlKind::Swatch) {
            const RECT square = Scaled(spec.rect);
            FillRect(dc, &square, GetSysColorBrush(COLOR_BTNSHADOW));
            RECT colour = square;
            InflateRect(&colour, -1, -1);
            Fill(dc, colour, ColourOf(spec.state));
        }
    }
    EndPaint(hwnd_, &paint);
}

LRESULT CALLBACK DiskMapWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* window = reinterpret_cast<DiskMapWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (window != nullptr) {
        switch (message) {
            case WM_PAINT:
                window->Paint();
                return 0;
            case WM_CLOSE:
                ShowWindow(hwnd, SW_HIDE);  // opened again from 文件 > 磁盘地图
                return 0;
            case WM_NCDESTROY:
                // Gone with its owner.
                window->hwnd_ = nullptr;
                // The child controls are destroyed with the window, so their handles are cleared
                // too.
                window->controls_.fill(nullptr);
                break;
            default:
                break;
        }
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace varnel
