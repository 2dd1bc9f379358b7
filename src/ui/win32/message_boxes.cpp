/*
 * Shows MessageBoxA boxes under a thread-local CBT hook that catches each box at its first
 * activation. RunBox points openBox at a state on its own stack and restores the previous pointer
 * afterwards, so nested boxes unwind in order. The hook records the box's handle there and
 * subclasses a question so that Esc and closing mean No. It also posts an Esc answer when one is
 * wanted. AnswerOpenBox acts through the same state, whether the box has appeared yet or not.
 */
#include "ui/win32/message_boxes.h"

#include <commctrl.h>

#include <cstring>

#include "ui/form/form_texts.h"

namespace varnel {

namespace {

struct OpenBox {
    BoxKind kind = BoxKind::Message;
    // May be set before the box exists; the hook then answers the box as soon as it catches it.
    bool answerAtOnce = false;
    HWND box = nullptr;
};

thread_local OpenBox* openBox = nullptr;

void AnswerLikeEscape(HWND box) {
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

// A Yes/No box of the system takes neither Esc nor its close button: both answer No here.
LRESULT CALLBACK QuestionProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                              DWORD_PTR /*data*/) {
    if ((message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) || message == WM_CLOSE) {
        return DefSubclassProc(box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED),
                               reinterpret_cast<LPARAM>(GetDlgItem(box, IDNO)));
    }
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(box, QuestionProc, id);
    }
    return DefSubclassProc(box, message, wParam, lParam);
}

bool IsDialogBox(HWND window) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    return std::strcmp(name, "#32770") == 0;
}

// Meets the box as it is activated for the first time, before anyone can press its buttons.
LRESULT CALLBACK BoxHook(int code, WPARAM wParam, LPARAM lParam) {
    const auto window = reinterpret_cast<HWND>(wParam);
    // Only the first dialog activation is taken; a box activated again keeps the handle already
    // recorded.
    if (code == HCBT_ACTIVATE && openBox != nullptr && openBox->box == nullptr &&
        IsDialogBox(window)) {
        openBox->box = window;
        if (openBox->kind == BoxKind::Question) {
            // Subclassed before any Esc is posted below, so an immediate answer to a question
            // arrives as No.
            SetWindowSubclass(window, QuestionProc, 1, 0);
            // Enabling the close item is what lets WM_CLOSE reach QuestionProc.
            EnableMenuItem(GetSystemMenu(window, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
        }
        if (openBox->answerAtOnce) {
            AnswerLikeEscape(window);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

UINT BoxStyle(BoxKind kind) {
    switch (kind) {
        case BoxKind::Question:
            return MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2;
        case BoxKind::Exception:
            return MB_OK | MB_ICONERROR;
        case BoxKind::Message:
        default:
            return MB_OK;
    }
}

}  // namespace

int RunBox(HWND owner, BoxKind kind, const std::string& text, bool answerAtOnce) {
    // An exception box never answers itself, whatever the caller asks.
    OpenBox state{kind, answerAtOnce && kind != BoxKind::Exception, nullptr};
    OpenBox* const previous = openBox;
    openBox = &state;
    const HHOOK hook = SetWindowsHookExA(WH_CBT, BoxHook, nullptr, GetCurrentThreadId());
    const int answer =
        MessageBoxA(owner, text.c_str(), kApplicationTitle, BoxStyle(kind) | MB_APPLMODAL);
    // If the hook could not be set, the box still shows but cannot answer itself.
    if (hook != nullptr) {
        UnhookWindowsHookEx(hook);
    }
    openBox = previous;
    if (kind == BoxKind::Question) {
        // Any other result, such as 0 from a failed box, counts as No.
        return answer == IDYES ? IDYES : IDNO;
    }
    return answer;
}

void AnswerOpenBox() {
    if (openBox == nullptr || openBox->kind == BoxKind::Exception) {
        return;
    }
    openBox->answerAtOnce = true;
    if (openBox->box != nullptr) {
        AnswerLikeEscape(openBox->box);
    }
}

}  // namespace varnel
