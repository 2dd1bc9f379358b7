// Answers the boxes a test makes the window show: every message box that appears on the test's
// thread is read and then answered, by the button a chooser names or else as Esc would.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace varnel {

struct SeenBox {
    std::string title;
    std::string text;
    std::vector<std::string> buttons;  // captions, in order
    bool icon = false;                 // an icon is shown
    int defaultButton = 0;             // the button Enter presses
    bool ownerDisabled = false;        // the window that owns it takes no input meanwhile
    HWND window = nullptr;             // the box, for a closer look by the chooser
};

class BoxAnswerer {
  public:
    // The command of the button to press (IDOK, IDYES, IDNO), IDCANCEL for Esc, kClose for the
    // close button, or kLeave to leave the box alone (a box that must answer itself).
    static constexpr int kClose = -1;
    static constexpr int kLeave = 0;
    using Chooser = std::function<int(const SeenBox&)>;

    explicit BoxAnswerer(Chooser chooser = {});
    ~BoxAnswerer();
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    std::vector<std::string> Texts() const;

    std::vector<SeenBox> seen;  // the boxes read and answered
    int appeared = 0;           // every box that appeared, also those that answered themselves

  private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    static void CALLBACK Answer(HWND, UINT, UINT_PTR timer, DWORD);

    Chooser chooser_;
    HHOOK hook_ = nullptr;
    BoxAnswerer* previous_ = nullptr;
    HWND pending_ = nullptr;  // a box that appeared and is read once its loop runs
};

}  // namespace varnel
