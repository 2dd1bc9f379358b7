// The disk-map window on the plain Win32 API: drawn from the form's description
// (ui/form/disk_map_layout.h) as a window owned by the main window, beside it, showing a
// DiskMapView. The picture and the legend's squares are painted by the window itself; the
// lines of text are static controls.
#pragma once

#include <array>

#include "ui/form/disk_map_view.h"
#include "ui/win32/window_scale.h"  // with the system's windows.h

namespace varnel {

class DiskMapWindow {
  public:
    // Created hidden, owned by `owner` (it stays above it and goes with it).
    explicit DiskMapWindow(HWND owner);
    ~DiskMapWindow();
    DiskMapWindow(const DiskMapWindow&) = delete;
    DiskMapWindow& operator=(const DiskMapWindow&) = delete;

    void SetView(const DiskMapView& view);
    // Shows the window beside its owner when it is hidden, without taking the keyboard from
    // the owner, and brings it to the front.
    void Open();
    // Lays the window out for `dpi` dots per inch, as its owner is.
    void LayOut(int dpi);

    HWND Handle() const { return hwnd_; }
    // A line of text of the layout (null for the picture and the squares, which are painted).
    HWND Control(DiskMapControlId id) const { return controls_[IndexOf(id)]; }
    const DiskMapView& View() const { return view_; }

  private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    RECT Scaled(const FormRect& rect) const;

    HWND owner_;
    HWND hwnd_ = nullptr;
    WindowScale scale_;
    HFONT font_ = nullptr;
    DiskMapView view_;
    std::array<HWND, kDiskMapControlCount> controls_{};
};

}  // namespace varnel
