/*
 * Reads and answers each dialog-class window ("#32770") that activates on the constructing thread.
 * A thread-specific WH_CBT hook marks the newly activated box as pending and arms a zero-delay
 * timer. When that timer fires, Answer reads the box's title, first static text, icon, buttons and
 * default button, asks the chooser for a command, appends the SeenBox to seen and posts the
 * command or a close. Answerers nest: each constructor saves the current one and takes its place,
 * and its destructor unhooks and restores the saved one, so boxes go to the innermost answerer.
 */
#include "box_answerer.h"

#include <cstring>
#include <utility>

namespace varnel {

namespace {

// The innermost answerer of this thread; the static hook and timer callbacks reach its state only
// through this pointer.
thread_local BoxAnswerer* current = nullptr;

std::string TextOf(HWND window) {
    // One extra character leaves room for the terminator; the resize then trims to the count
    // GetWindowTextA actually copied.
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::string ClassOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

struct BoxReading {
    HWND box;
    SeenBox* seen;
};

BOOL CALLBACK ReadChild(HWND child, LPARAM data) {
    auto& reading = *reinterpret_cast<BoxReading*>(data);
    // EnumChildWindows also visits grandchildren, so only direct, visible children of the box are
    // read.
    if (GetParent(child) != reading.box || !IsWindowVisible(child)) {
        return TRUE;
    }
    const std::string name = ClassOf(child);
    const LONG style = GetWindowLongA(child, GWL_STYLE);
    if (_stricmp(name.c_str(), "Button") == 0) {
        reading.seen->buttons.push_back(TextOf(child));
        if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            reading.seen->defaultButton = GetDlgCtrlID(child);
        }
    } else if (_stricmp(name.c_str(), "Static") == 0) {
        if ((style & SS_TYPEMASK) == SS_ICON) {
            reading.seen->icon = SendMessageA(child, STM_GETICON, 0, 0) != 0;
        } else if (reading.seen->text.empty()) {
            reading.seen->text = TextOf(child);
        }
    }
    return TRUE;
}

}  // namespace

BoxAnswerer::BoxAnswerer(Chooser chooser) : chooser_(std::move(chooser)), previous_(current) {
    current = this;
    hook_ = SetWindowsHookExA(WH_CBT, Hook, nullptr, GetCurrentThreadId());
}

BoxAnswerer::~BoxAnswerer() {
    UnhookWindowsHookEx(hook_);
    current = previous_;
}

std::vector<std::string> BoxAnswerer::Texts() const {
    std::vector<std::string> texts;
    for (const SeenBox& box : seen) {
        texts.push_back(box.text);
    }
    return texts;
}

LRESULT CALLBACK BoxAnswerer::Hook(int code, WPARAM wParam, LPARAM lParam) {
    const auto window = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_ACTIVATE && current != nullptr && current->pending_ != nullptr &&
        !IsWindow(current->pending_)) {
        // The last box answered itself before its loop let it be read: a box that activates
        // now is another one.
        current->pending_ = nullptr;
    }
    // Only one box is pending at a time; another activation meanwhile is neither counted nor read.
    if (code == HCBT_ACTIVATE && current != nullptr && current->pending_ == nullptr &&
        ClassOf(window) == "#32770") {
        ++current->appeared;
        // The box may be activated before it has its texts and buttons: it is read from its
        // own message loop.
        current->pending_ = window;
        // SetTimer with no window and zero delay posts WM_TIMER to this thread's queue, so Answer
        // runs once a loop dispatches it.
        SetTimer(nullptr, 0, 0, Answer);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void CALLBACK BoxAnswerer::Answer(HWND, UINT, UINT_PTR timer, DWORD) {
    // A timer with no window repeats until killed.
    KillTimer(nullptr, timer);
    if (current == nullptr || current->pending_ == nullptr) {
        return;
    }
    const HWND window = std::exchange(current->pending_, nullptr);
    if (!IsWindow(window)) {
        return;  // it answered itself already
    }
    SeenBox box;
    box.window = window;
    box.title = TextOf(window);
    BoxReading reading{window, &box};
    EnumChildWindows(window, ReadChild, reinterpret_cast<LPARAM>(&reading));
    const HWND owner = GetWindow(window, GW_OWNER);
    box.ownerDisabled = owner != nullptr && !IsWindowEnabled(owner);
    // With no chooser the box gets IDCANCEL, as Esc would.
    const int answer = current->chooser_ ? current->chooser_(box) : IDCANCEL;
    current->seen.push_back(std::move(box));
    if (answer == kClose) {
        PostMessageA(window, WM_CLOSE, 0, 0);
    } else if (answer != kLeave) {
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, answer)));
    }
}

}  // namespace varnel
