#include "ui/win32/Unit1.h"

#include <commctrl.h>
#include <shellapi.h>

#include <utility>

#include "engine/endpoints/device_paths.h"
#include "engine/job/imaging_job.h"
#include "ui/form/endpoint_choice.h"
#include "ui/form/exception_text.h"
#include "ui/form/fitted_position.h"
#include "ui/form/form_job.h"
#include "ui/form/form_texts.h"
#include "ui/win32/file_dialogs.h"
#include "ui/win32/gauge_control.h"
#include "ui/win32/message_boxes.h"

namespace varnel {

namespace {

constexpr const char* kWindowClass = "TForm1";
constexpr UINT_PTR kTimer1 = 1;
constexpr UINT kTimer1Interval = 1000;
constexpr UINT kDpiChanged =
    0x02E0;  // WM_DPICHANGED: the window moved to a screen of another setting
// The client area below the menu bar, and where the window opens, at 96 dpi.
constexpr SIZE kClientSize{457, 344};
constexpr POINT kDesignedPlace{533, 346};
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr const char* const kSectorSizes[] = {"512字节每扇区", "518字节每扇区", "520字节每扇区",
                                              "522字节每扇区"};

HWND Child(HWND parent, const char* windowClass, const char* text, DWORD style, UINT id = 0) {
    return CreateWindowExA(0, windowClass, text, WS_CHILD | style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                           GetModuleHandleA(nullptr), nullptr);
}

HWND PushButton(HWND parent, const char* text, UINT id) {
    return Child(parent, WC_BUTTONA, text, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, id);
}

HWND Label(HWND parent, const char* text, DWORD style = WS_VISIBLE) {
    return Child(parent, WC_STATICA, text, style | SS_LEFT | SS_NOPREFIX);
}

HWND Field(HWND parent, const char* text, DWORD style = WS_VISIBLE | WS_TABSTOP) {
    return Child(parent, WC_EDITA, text, style | WS_BORDER | ES_AUTOHSCROLL);
}

// Menu captions come from volume labels as well: a '&' there is a character, not an access
// letter.
std::string MenuCaption(const std::string& caption) {
    std::string escaped;
    for (const char c : caption) {
        escaped += c;
        if (c == '&') {
            escaped += '&';
        }
    }
    return escaped;
}

void ClearMenu(HMENU menu) {
    while (GetMenuItemCount(menu) > 0) {
        DeleteMenu(menu, 0, MF_BYPOSITION);
    }
}

std::string ClassOf(HWND window) {
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

bool IsUsable(HWND control) {
    return control != nullptr && IsWindow(control) && IsWindowEnabled(control) &&
           IsWindowVisible(control);
}

void RegisterWindowClass() {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcA;  // the window's own procedure is set on creation
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hIcon = LoadIconA(windowClass.hInstance, MAKEINTRESOURCEA(1));
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExA(&windowClass);  // fails harmlessly when it is registered already
}

}  // namespace

TForm1::TForm1() {
    RunFileDialog = [this](FileDialogKind kind) {
        return kind == FileDialogKind::Open ? RunOpenDialog(hwnd_)
                                            : RunSaveDialog(hwnd_, lastSaveName_);
    };
    OpenPage = [this](const char* url) {
        // Whether anything opened is not looked at.
        ShellExecuteA(hwnd_, "open", url, nullptr, nullptr, SW_SHOWNORMAL);
    };
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    RegisterWindowClass();
    scale_.dpi = ScreenDpi();
    hwnd_ =
        CreateWindowExA(WS_EX_CONTROLPARENT, kWindowClass, "", kWindowStyle, CW_USEDEFAULT,
                        CW_USEDEFAULT, 0, 0, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowProc));
    CreateComponents();
    CreateMenus();
    LayOut();
    PlaceOnScreen();
    FormCreate();
}

TForm1::~TForm1() {
    gauge_.OnChange = nullptr;
    if (hwnd_ != nullptr) {
        DestroyWindow(hwnd_);
    }
    if (font_ != nullptr) {
        DeleteObject(font_);
    }
    // The items' menus are not attached to any window.
    DestroyMenu(pops);
    DestroyMenu(popd);
}

void TForm1::CreateComponents() {
    // Created in the tab order: Button1, Button2, Edit1, Button3, Button4, Edit2.
    Button1 = PushButton(hwnd_, "开始", kButton1);
    Button2 = PushButton(hwnd_, "停止", kButton2);
    GroupBox1 = Child(hwnd_, WC_BUTTONA, "数据源", WS_VISIBLE | BS_GROUPBOX);
    Label1 = Label(hwnd_, "源数据:");
    Edit1 = Field(hwnd_, "");
    Button3 = PushButton(hwnd_, "损坏工控机维修以及恢复,联系我们", kButton3);
    Button4 = PushButton(hwnd_, "暂停", kButton4);
    RzStatusBar1 = Child(hwnd_, STATUSCLASSNAMEA, "",
                         WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER);
    gg = CreateGaugeControl(hwnd_, gauge_);
    Label2 = Label(hwnd_, "数据目标:");
    Edit2 = Field(hwnd_, "");

    // The job settings: present for the job, never shown.
    Panel1 = Child(hwnd_, WC_STATICA, "", 0);
    RzLabel1 = Label(Panel1, "开始扇区:");
    Begsec = Field(Panel1, "0");
    Secradio = Child(Panel1, WC_BUTTONA, "扇区大小:", WS_VISIBLE | BS_GROUPBOX);
    for (std::size_t i = 0; i < SecradioItems.size(); ++i) {
        SecradioItems[i] = Child(Panel1, WC_BUTTONA, kSectorSizes[i],
                                 WS_VISIBLE | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0));
    }

    for (const HWND field : {Edit1, Edit2}) {
        SetWindowSubclass(field, FieldProc, 1, reinterpret_cast<DWORD_PTR>(this));
    }
}

void TForm1::CreateMenus() {
    MainMenu1 = CreateMenu();
    File1 = CreatePopupMenu();
    AppendMenuA(File1, MF_STRING | MF_UNCHECKED, kVerify1, kVerifyItemCaption);
    AppendMenuA(File1, MF_STRING, kClose1, "关闭");
    AppendMenuA(MainMenu1, MF_POPUP, reinterpret_cast<UINT_PTR>(File1), "文件");
    Help1 = CreatePopupMenu();
    AppendMenuA(Help1, MF_STRING, kManual1, "帮助文档");  // does nothing
    AppendMenuA(Help1, MF_SEPARATOR, 0, nullptr);         // N1
    AppendMenuA(Help1, MF_STRING, kAbout1, "关于");
    AppendMenuA(MainMenu1, MF_POPUP, reinterpret_cast<UINT_PTR>(Help1), "帮助");
    SetMenu(hwnd_, MainMenu1);
    pops = CreatePopupMenu();
    popd = CreatePopupMenu();
}

void TForm1::LayOut() {
    struct Place {
        HWND control;
        int left, top, width, height;
    };
    // Positions in the window's client area (Label1 and Edit1 lie in GroupBox1 at 16,64 and
    // 80,60); the hidden panel's controls in the panel.
    const Place places[] = {
        {Button1, 80, 184, 75, 25},
        {Button2, 304, 184, 75, 25},
        {GroupBox1, 8, 8, 433, 129},
        {Label1, 24, 72, 81, 13},
        {Edit1, 88, 68, 337, 20},
        {Button3, 80, 232, 297, 25},
        {Button4, 192, 184, 75, 25},
        {RzStatusBar1, 0, 325, 457, 19},
        {gg, 24, 280, 409, 25},
        {Label2, 24, 155, 113, 13},
        {Edit2, 88, 152, 337, 20},
        {Panel1, 0, 0, 200, 140},
        {RzLabel1, 8, 8, 60, 13},
        {Begsec, 72, 4, 120, 20},
        {Secradio, 8, 30, 184, 104},
        {SecradioItems[0], 16, 48, 170, 18},
        {SecradioItems[1], 16, 68, 170, 18},
        {SecradioItems[2], 16, 88, 170, 18},
        {SecradioItems[3], 16, 108, 170, 18},
    };
    const HFONT previousFont = font_;
    font_ = CreateWindowFont(scale_.dpi);
    for (const Place& place : places) {
        MoveWindow(place.control, scale_(place.left), scale_(place.top), scale_(place.width),
                   scale_(place.height), TRUE);
        SendMessageA(place.control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    }
    if (previousFont != nullptr) {
        DeleteObject(previousFont);
    }
    int panes[] = {scale_(121), -1};
    SendMessageA(RzStatusBar1, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(panes));
    SendMessageA(RzStatusBar1, SB_SETTEXTA, 1 | SBT_NOBORDERS,
                 reinterpret_cast<LPARAM>(statusNotice_));
    SendMessageA(RzStatusBar1, SB_SETTEXTA, 0 | SBT_NOBORDERS,
                 reinterpret_cast<LPARAM>(esTime_.c_str()));

    RECT frame{0, 0, scale_(kClientSize.cx), scale_(kClientSize.cy)};
    AdjustWindowRectEx(&frame, kWindowStyle, TRUE, WS_EX_CONTROLPARENT);
    SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm1::PlaceOnScreen() {
    RECT frame;
    GetWindowRect(hwnd_, &frame);
    const POINT designed{scale_(kDesignedPlace.x), scale_(kDesignedPlace.y)};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromPoint(designed, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    const ScreenPoint place =
        FittedPosition({designed.x, designed.y}, frame.right - frame.left, frame.bottom - frame.top,
                       {work.left, work.top, work.right - work.left, work.bottom - work.top});
    SetWindowPos(hwnd_, nullptr, place.x, place.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm1::Show() {
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    UpdateWindow(hwnd_);
    SetFocus(Button1);
}

void TForm1::FormCreate() {
    InitDeviceNames(DriveStem, DevicePrefix);
    SetWindowTextA(hwnd_, kApplicationTitle);
    SendMessageA(SecradioItems[0], BM_SETCHECK, BST_CHECKED, 0);
}

LRESULT CALLBACK TForm1::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (form == nullptr) {
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    return form->HandleMessage(message, wParam, lParam);
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND hwnd = hwnd_;
    switch (message) {
        case WM_COMMAND:
            Command(LOWORD(wParam));
            return 0;
        case WM_TIMER:
            if (wParam == kTimer1) {
                Guarded([this] { Timer1Timer(); });
            }
            return 0;
        case WM_CLOSE:
            CloseRequested();
            return 0;
        case WM_ACTIVATE:
            // The control that had the keyboard focus gets it back when the window is active
            // again, after a box or another program.
            if (LOWORD(wParam) == WA_INACTIVE) {
                const HWND focus = GetFocus();
                if (focus != nullptr && IsChild(hwnd_, focus)) {
                    lastFocus_ = focus;
                }
            } else if (IsUsable(lastFocus_)) {
                SetFocus(lastFocus_);
                return 0;
            }
            break;
        case kDpiChanged: {
            scale_.dpi = LOWORD(wParam);
            LayOut();
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_DESTROY:
            if (quitOnDestroy_) {
                PostQuitMessage(0);
            }
            break;
        case WM_NCDESTROY:
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
            hwnd_ = nullptr;
            break;
        default:
            break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void TForm1::Command(UINT command) {
    // Enter on a focused button presses it, as Space does.
    const HWND focus = GetFocus();
    if (command == IDOK && focus != nullptr && GetParent(focus) == hwnd_ &&
        ClassOf(focus) == "Button" && IsWindowEnabled(focus)) {
        command = static_cast<UINT>(GetDlgCtrlID(focus));
    }
    switch (command) {
        case kButton1:
            Button1Click();
            return;
        case kButton2:
            Guarded([this] { Button2Click(); });
            return;
        case kButton3:
            Guarded([this] { Button3Click(); });
            return;
        case kButton4:
            Guarded([this] { Button4Click(); });
            return;
        case kClose1:
            Guarded([this] { Close1Click(); });
            return;
        case kVerify1: {
            const bool checked = (GetMenuState(File1, kVerify1, MF_BYCOMMAND) & MF_CHECKED) != 0;
            CheckMenuItem(File1, kVerify1, MF_BYCOMMAND | (checked ? MF_UNCHECKED : MF_CHECKED));
            return;
        }
        case kAbout1:
            Guarded([this] { About1Click(); });
            return;
        default:
            break;
    }
    if (command >= kTargetItemBase) {
        Guarded([&] { TargetItemClick(command); });
    } else if (command >= kSourceItemBase) {
        Guarded([&] { SourceItemClick(command); });
    }
}

void TForm1::Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        const std::string text = ExceptionBoxText(CurrentExceptionMessage());
        RunBox(hwnd_, BoxKind::Exception, text, false);
    }
}

void TForm1::Button1Click() {
    if (jobRunning_) {
        return;
    }
    jobRunning_ = true;
    const HWND focus = GetFocus();
    Guarded([this] { RunStartJob(*this, DriveStem, DevicePrefix, TargetPath); });
    jobRunning_ = false;
    if (endRequested_) {
        quitOnDestroy_ = true;
        DestroyWindow(hwnd_);
        return;
    }
    if (IsUsable(focus)) {
        SetFocus(focus);
    }
}

void TForm1::Button2Click() {
    RequestStop(*this);
}

void TForm1::Button4Click() {
    RequestPause(*this);
}

void TForm1::Button3Click() {
    OpenPage(kMakerPageUrl);
}

void TForm1::About1Click() {
    OpenPage(kMakerPageUrl);
}

void TForm1::Close1Click() {
    CloseRequested();
}

void TForm1::CloseRequested() {
    if (!jobRunning_) {
        quitOnDestroy_ = true;
        DestroyWindow(hwnd_);
        return;
    }
    // The job runs on; the program ends when it returns. A box that is open now answers by
    // itself, like every box shown from here on.
    endRequested_ = true;
    AnswerOpenBox();
}

LRESULT CALLBACK TForm1::FieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam,
                                   UINT_PTR id, DWORD_PTR data) {
    auto* form = reinterpret_cast<TForm1*>(data);
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(field, FieldProc, id);
    } else if (form->FieldMessage(field, message, wParam, lParam)) {
        return 0;
    }
    return DefSubclassProc(field, message, wParam, lParam);
}

bool TForm1::FieldMessage(HWND field, UINT message, WPARAM /*wParam*/, LPARAM lParam) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK: {
            const UINT button =
                message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK   ? MK_RBUTTON
                : message == WM_MBUTTONDOWN || message == WM_MBUTTONDBLCLK ? MK_MBUTTON
                                                                           : MK_LBUTTON;
            Guarded([&] {
                if (field == Edit1) {
                    Edit1MouseDown(button);
                } else {
                    Edit2MouseDown(button);
                }
            });
            return hwnd_ == nullptr;  // the window went while the events were processed
        }
        case WM_CONTEXTMENU:
            // The right button released over the field, the context-menu key or Shift+F10.
            PopUpMenu(field, lParam);
            return true;
        case WM_CHAR:
        case WM_PASTE:
            // Edit1KeyPress / Edit2KeyPress: every character is refused with a beep, Backspace
            // and Ctrl+V included. Keys without a character, such as Delete, pass.
            MessageBeep(1);
            return true;
        default:
            return false;
    }
}

void TForm1::Edit1MouseDown(UINT button) {
    FieldMouseDown(button, Edit1, MenuSide::Source);
}

void TForm1::Edit2MouseDown(UINT button) {
    FieldMouseDown(button, Edit2, MenuSide::Target);
}

void TForm1::FieldMouseDown(UINT button, HWND field, MenuSide side) {
    ProcessMessages();
    if (hwnd_ != nullptr && button == MK_RBUTTON && IsWindowEnabled(field)) {
        RebuildMenu(side);
    }
}

void TForm1::RebuildMenu(MenuSide side) {
    const bool source = side == MenuSide::Source;
    const HMENU menu = source ? pops : popd;
    std::vector<MenuEntry>& entries = source ? sourceEntries_ : targetEntries_;
    const UINT base = source ? kSourceItemBase : kTargetItemBase;
    ClearMenu(menu);
    entries = BuildEndpointMenu(side, DriveStem, DevicePrefix);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const MenuEntry& entry = entries[i];
        const UINT command = base + static_cast<UINT>(i);
        const std::string caption = MenuCaption(entry.caption);
        switch (entry.kind) {
            case MenuEntry::Kind::Separator:
                AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
                break;
            case MenuEntry::Kind::NoRights:
                AppendMenuA(menu, MF_STRING | MF_GRAYED, command, caption.c_str());
                break;
            default:
                AppendMenuA(menu, MF_STRING, command, caption.c_str());
                break;
        }
    }
}

void TForm1::PopUpMenu(HWND field, LPARAM at) {
    const HMENU menu = field == Edit1 ? pops : popd;
    if (!IsWindowEnabled(field) || GetMenuItemCount(menu) <= 0) {
        return;
    }
    POINT place{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    if (at == -1) {  // from the keyboard: below the field's left end
        RECT box;
        GetWindowRect(field, &box);
        place = {box.left, box.bottom};
    }
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, place.x, place.y, 0, hwnd_,
                   nullptr);
}

UINT TForm1::ItemCommand(MenuSide side, const std::string& name) const {
    const bool source = side == MenuSide::Source;
    const std::vector<MenuEntry>& entries = source ? sourceEntries_ : targetEntries_;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].kind != MenuEntry::Kind::Separator && entries[i].name == name) {
            return (source ? kSourceItemBase : kTargetItemBase) + static_cast<UINT>(i);
        }
    }
    return 0;
}

void TForm1::SourceItemClick(UINT command) {
    const std::size_t index = command - kSourceItemBase;
    if (index >= sourceEntries_.size() || sourceEntries_[index].name.empty()) {
        return;  // not an item that chooses
    }
    const std::optional<EndpointChoice> choice =
        ChooseMenuItem(MenuSide::Source, sourceEntries_[index].name, DriveStem, DevicePrefix,
                       [this] { return RunFileDialog(FileDialogKind::Open); });
    if (choice) {
        SourcePath = choice->path;
        SetField(Edit1, choice->fieldText);
    }
}

void TForm1::TargetItemClick(UINT command) {
    const std::size_t index = command - kTargetItemBase;
    if (index >= targetEntries_.size() || targetEntries_[index].name.empty()) {
        return;
    }
    const std::optional<EndpointChoice> choice =
        ChooseMenuItem(MenuSide::Target, targetEntries_[index].name, DriveStem, DevicePrefix,
                       [this] { return RunFileDialog(FileDialogKind::Save); });
    if (choice) {
        TargetPath = choice->path;
        SetField(Edit2, choice->fieldText);
        TargetIsFile = choice->isFile;
        if (choice->isFile) {
            lastSaveName_ = choice->path;  // offered again next time
        }
    }
}

void TForm1::Timer1Timer() {
    if (const std::optional<std::string> text = TimerTick(TickCount, gauge_)) {
        esTime_ = *text;
        SendMessageA(RzStatusBar1, SB_SETTEXTA, 0 | SBT_NOBORDERS,
                     reinterpret_cast<LPARAM>(esTime_.c_str()));
    }
}

std::string TForm1::EsTimeText() const {
    return esTime_;
}

std::string TForm1::PaneText(int pane) const {
    const auto length = LOWORD(SendMessageA(RzStatusBar1, SB_GETTEXTLENGTHA, pane, 0));
    std::string text(length + 1u, '\0');
    SendMessageA(RzStatusBar1, SB_GETTEXTA, pane, reinterpret_cast<LPARAM>(text.data()));
    text.resize(length);
    return text;
}

void TForm1::SetField(HWND field, const std::string& text) {
    SetWindowTextA(field, text.c_str());
}

std::string TForm1::FieldText(HWND field) const {
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(field)) + 1, '\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextA(field, text.data(), static_cast<int>(text.size()))));
    return text;
}

JobInputs TForm1::ReadJobInputs() {
    JobInputs inputs;
    inputs.SourcePath = SourcePath;
    inputs.TargetPath = TargetPath;
    inputs.TargetIsFile = TargetIsFile;
    inputs.SourceFieldText = FieldText(Edit1);
    inputs.TargetFieldText = FieldText(Edit2);
    inputs.SecradioItemIndex = -1;
    for (std::size_t i = 0; i < SecradioItems.size(); ++i) {
        if (SendMessageA(SecradioItems[i], BM_GETCHECK, 0, 0) == BST_CHECKED) {
            inputs.SecradioItemIndex = static_cast<int>(i);
        }
    }
    inputs.StartText = FieldText(Begsec);
    inputs.Verify = (GetMenuState(File1, kVerify1, MF_BYCOMMAND) & MF_CHECKED) != 0;
    return inputs;
}

void TForm1::SetJobControlsEnabled(bool enabled) {
    // Start, the two fields, the sector-size group and the start field, in that order.
    for (const HWND control : {Button1, Edit1, Edit2, Secradio, Begsec}) {
        EnableWindow(control, enabled ? TRUE : FALSE);
    }
}

void TForm1::DisableControls() {
    const HWND focus = GetFocus();
    SetJobControlsEnabled(false);
    // A disabled control cannot keep the keyboard focus: it moves on in the tab order.
    if (focus != nullptr && IsChild(hwnd_, focus) && !IsWindowEnabled(focus)) {
        SetFocus(GetNextDlgTabItem(hwnd_, focus, FALSE));
    }
    // Each job's estimate rests on its own ticks only.
    TickCount = 0;
    timerActive_ = SetTimer(hwnd_, kTimer1, kTimer1Interval, nullptr) != 0;
}

void TForm1::EnableControls() {
    SetJobControlsEnabled(true);
    KillTimer(hwnd_, kTimer1);
    timerActive_ = false;
    SetStatusNotice(kMakerNotice);
}

void TForm1::SecondPassStarted(bool /*verifying*/) {
    // The remaining time rests on the ticks of this pass only.
    TickCount = 0;
    SetStatusNotice(kVerifyPassNotice);
}

void TForm1::SetStatusNotice(const char* text) {
    statusNotice_ = text;
    SendMessageA(RzStatusBar1, SB_SETTEXTA, 1 | SBT_NOBORDERS, reinterpret_cast<LPARAM>(text));
}

void TForm1::ProcessMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // A request to end the program: recorded, acted on when the job has returned.
            endRequested_ = true;
            AnswerOpenBox();
            continue;
        }
        if (hwnd_ == nullptr || !IsDialogMessageA(hwnd_, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
}

void TForm1::ShowMessage(const std::string& text) {
    RunBox(hwnd_, BoxKind::Message, text, endRequested_);
}

bool TForm1::AskYesNo(const std::string& text) {
    return RunBox(hwnd_, BoxKind::Question, text, endRequested_) == IDYES;
}

}  // namespace varnel
