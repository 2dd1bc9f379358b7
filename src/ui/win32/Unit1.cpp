/*
 * Builds every control and menu of the form's layout as native Win32 windows, routes window
 * messages to the MainForm handlers and carries out FormToolkit with Win32 calls. The
 * constructor's order matters: the window procedure is attached, then the controls, menus and
 * disk-map window are made, LayOut sizes them for the current DPI, and only then does FormCreate
 * run. Messages reach HandleMessage through WindowProc, which finds the object in GWLP_USERDATA;
 * WM_COMMAND goes to Command, which decodes the id ranges of buttons, menu items and the two popup
 * menus. Edit1 and Edit2 are subclassed, so FieldMessage sees their mouse, key and context-menu
 * messages first.
 */
#include "ui/win32/Unit1.h"

#include <commctrl.h>
#include <shellapi.h>

#include "ui/form/form_texts.h"
#include "ui/win32/file_dialogs.h"
#include "ui/win32/gauge_control.h"
#include "ui/win32/message_boxes.h"

namespace varnel {

namespace {

constexpr const char* kWindowClass = "TForm1";
// The id passed to SetTimer and KillTimer and checked in WM_TIMER.
constexpr UINT_PTR kTimer1 = 1;
constexpr UINT kDpiChanged =
    0x02E0;  // WM_DPICHANGED: the window moved to a screen of another setting
// Without WS_THICKFRAME or WS_MAXIMIZEBOX the window keeps the size LayOut gives it; the same
// style goes to AdjustWindowRectEx, so both must change together.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// Children are created at zero size and LayOut places them later; the id becomes the control's
// command id, reported in LOWORD(wParam) of WM_COMMAND.
HWND Child(HWND parent, const char* windowClass, const char* text, DWORD style, UINT id = 0) {
    return CreateWindowExA(0, windowClass, text, WS_CHILD | style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                           GetModuleHandleA(nullptr), nullptr);
}

// Frames are drawn boxes, not parents: PlacementOf makes their contents children of the frame's
// own container, offset by the frame's position.
bool IsFrame(ControlKind kind) {
    return kind == ControlKind::GroupBox || kind == ControlKind::RadioGroup;
}

void ClearMenu(HMENU menu) {
    // Deleting position 0 until the count reaches zero removes every item.
    while (GetMenuItemCount(menu) > 0) {
        DeleteMenu(menu, 0, MF_BYPOSITION);
    }
}

std::string ClassOf(HWND window) {
    // Names longer than 31 characters are cut; "Button", the name Command compares against, fits.
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

bool IsUsable(HWND control) {
    // Focus is given back only to a control that still exists, is enabled and is visible.
    return control != nullptr && IsWindow(control) && IsWindowEnabled(control) &&
           IsWindowVisible(control);
}

}  // namespace

TForm1::TForm1() : MainForm(static_cast<FormToolkit&>(*this)) {
    // The save dialog is offered lastSaveName_, which RunDialog keeps after each confirmed save.
    RunFileDialog = [this](FileDialogKind kind) {
        return kind == FileDialogKind::Open ? RunOpenDialog(hwnd_)
                                            : RunSaveDialog(hwnd_, lastSaveName_);
    };
    OpenPage = [this](const char* url) {
        // Whether anything opened is not looked at.
        ShellExecuteA(hwnd_, "open", url, nullptr, nullptr, SW_SHOWNORMAL);
    };
    // Standard classes cover the buttons, edits and statics, and bar classes cover the status bar
    // made in CreateControl.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    RegisterWindowClass(kWindowClass, true);
    // The DPI is read before the window exists, so the first LayOut already uses it.
    scale_.dpi = ScreenDpi();
    // The window is created at zero size; LayOut sets its outer size from the client size.
    // WS_EX_CONTROLPARENT is passed to AdjustWindowRectEx as well.
    hwnd_ =
        CreateWindowExA(WS_EX_CONTROLPARENT, kWindowClass, "", kWindowStyle, CW_USEDEFAULT,
                        CW_USEDEFAULT, 0, 0, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    // The object pointer is stored before the window procedure is replaced, so WindowProc finds
    // the form from its first message on.
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowProc));
    CreateComponents();
    CreateMenus();
    diskMap_ = std::make_unique<DiskMapWindow>(hwnd_);
    LayOut();
    PlaceOnScreen();
    // FormCreate runs last, when every control, menu and the disk-map window exist, so its
    // handlers can set texts and states on them.
    FormCreate();
}

TForm1::~TForm1() {
    // The gauge's change callback is cleared before the window and its controls are destroyed.
    Gauge().OnChange = nullptr;
    if (hwnd_ != nullptr) {
        // DestroyWindow also destroys the child controls and the attached main menu; hwnd_ is
        // already null when the window went through WM_NCDESTROY earlier.
        DestroyWindow(hwnd_);
    }
    if (font_ != nullptr) {
        // The font is deleted only after the controls that used it are gone.
        DeleteObject(font_);
    }
    // The items' menus are not attached to any window.
    DestroyMenu(pops);
    DestroyMenu(popd);
}

void TForm1::CreateComponents() {
    // In the order of the layout, which is the tab order.
    for (const ControlSpec& spec : FormControls()) {
        if (spec.kind == ControlKind::StatusPane) {
            // Status panes are parts of RzStatusBar1, not windows: only their captions are kept,
            // in layout order, and their controls_ slots stay null, which LayOut skips.
            paneTexts_.emplace_back(spec.caption);
        } else {
            controls_[IndexOf(spec.id)] = CreateControl(spec);
        }
    }
    NameComponents();
    // Subclass id 1, with this object as reference data, which FieldProc turns back into the form.
    for (const HWND field : {Edit1, Edit2}) {
        SetWindowSubclass(field, FieldProc, 1, reinterpret_cast<DWORD_PTR>(this));
    }
}

HWND TForm1::CreateControl(const ControlSpec& spec) {
    // Both the parent and the rectangle come from PlacementOf, which looks through frames.
    const HWND parent = PlacementOf(spec).parent;
    const DWORD shown = spec.visible ? WS_VISIBLE : 0;
    const DWORD tabStop = spec.tabStop ? WS_TABSTOP : 0;
    switch (spec.kind) {
        case ControlKind::PushButton:
            return Child(parent, WC_BUTTONA, spec.caption, shown | tabStop | BS_PUSHBUTTON,
                         ControlCommand(spec.id));
        case ControlKind::GroupBox:
        case ControlKind::RadioGroup:
            // Frames get no command id and no tab stop.
            return Child(parent, WC_BUTTONA, spec.caption, shown | BS_GROUPBOX);
        case ControlKind::Label:
            return Child(parent, WC_STATICA, spec.caption, shown | SS_LEFT | SS_NOPREFIX);
        case ControlKind::EditField:
            return Child(parent, WC_EDITA, spec.caption,
                         shown | tabStop | WS_BORDER | ES_AUTOHSCROLL);
        case ControlKind::StatusBar:
            return Child(parent, STATUSCLASSNAMEA, "",
                         shown | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER);
        case ControlKind::Gauge:
            return CreateGaugeControl(parent, Gauge());
        case ControlKind::RadioItem: {
            // The first item of a group starts the group the arrow keys move in.
            const bool first = FormControls()[IndexOf(spec.id) - 1].id == spec.container;
            return Child(parent, WC_BUTTONA, spec.caption,
                         shown | BS_AUTORADIOBUTTON | (first ? WS_GROUP : 0));
        }
        case ControlKind::Panel:
        default:
            return Child(parent, WC_STATICA, "", shown);
    }
}

void TForm1::NameComponents() {
    Button1 = Component(ControlId::Button1);
    Button2 = Component(ControlId::Button2);
    GroupBox1 = Component(ControlId::GroupBox1);
    Label1 = Component(ControlId::Label1);
    Edit1 = Component(ControlId::Edit1);
    Button3 = Component(ControlId::Button3);
    Button4 = Component(ControlId::Button4);
    RzStatusBar1 = Component(ControlId::RzStatusBar1);
    gg = Component(ControlId::gg);
    Label2 = Component(ControlId::Label2);
    Edit2 = Component(ControlId::Edit2);
    Panel1 = Component(ControlId::Panel1);
    RzLabel1 = Component(ControlId::RzLabel1);
    Begsec = Component(ControlId::Begsec);
    Secradio = Component(ControlId::Secradio);
}

TForm1::Placement TForm1::PlacementOf(const ControlSpec& spec) const {
    FormRect rect = spec.rect;
    ControlId container = spec.container;
    // Climbs through nested frames, adding each frame's offset, until it reaches a real window or
    // the client area. Example: an item at (8, 16) in a group box at (10, 40) in the client area
    // ends at (18, 56) in the main window.
    while (container != ControlId::ClientArea && IsFrame(Control(container).kind)) {
        const ControlSpec& frame = Control(container);
        rect.left += frame.rect.left;
        rect.top += frame.rect.top;
        container = frame.container;
    }
    return {container == ControlId::ClientArea ? hwnd_ : Component(container), rect};
}

// Items are collected in layout order, so index i is the i-th radio item of the group, the
// numbering SelectItem and SelectedItem use.
std::vector<HWND> TForm1::ItemsOf(ControlId group) const {
    std::vector<HWND> items;
    for (const ControlSpec& spec : FormControls()) {
        if (spec.kind == ControlKind::RadioItem && spec.container == group) {
            items.push_back(Component(spec.id));
        }
    }
    return items;
}

void TForm1::CreateMenus() {
    // Each item is appended to the submenu of the latest Menu entry, so the layout's menu list
    // must begin with a Menu.
    MainMenu1 = CreateMenu();
    HMENU menu = nullptr;
    for (const MenuItemSpec& spec : FormMenuItems()) {
        switch (spec.kind) {
            case MenuItemKind::Menu:
                menu = CreatePopupMenu();
                AppendMenuA(MainMenu1, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), spec.caption);
                break;
            case MenuItemKind::Separator:
                AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
                break;
            case MenuItemKind::Item:
            case MenuItemKind::CheckItem:
            default:
                // Check items start unchecked; Command flips their mark when chosen.
                AppendMenuA(menu, MF_STRING | MF_UNCHECKED, MenuCommand(spec.id), spec.caption);
                break;
        }
    }
    SetMenu(hwnd_, MainMenu1);
    // Submenus are found again by their position in the menu bar.
    File1 = GetSubMenu(MainMenu1, static_cast<int>(KindPosition(MenuItemId::File1)));
    Help1 = GetSubMenu(MainMenu1, static_cast<int>(KindPosition(MenuItemId::Help1)));
    // The two popups are created empty and attached to no window; FillPopup fills them before use,
    // and the destructor destroys them.
    pops = CreatePopupMenu();
    popd = CreatePopupMenu();
}

void TForm1::LayOut() {
    // The old font is kept until every control has been sent the new one, so no control is left
    // holding a deleted font.
    const HFONT previousFont = font_;
    font_ = CreateWindowFont(scale_.dpi);
    for (const ControlSpec& spec : FormControls()) {
        const HWND control = Component(spec.id);
        if (control == nullptr) {
            continue;  // a status pane
        }
        const FormRect rect = PlacementOf(spec).rect;
        MoveWindow(control, scale_(rect.left), scale_(rect.top), scale_(rect.width),
                   scale_(rect.height), TRUE);
        // TRUE in lParam makes the control redraw at once in the new font.
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    }
    if (previousFont != nullptr) {
        DeleteObject(previousFont);
    }
    LayOutStatusPanes();
    // The disk-map window is laid out for the same DPI.
    diskMap_->LayOut(scale_.dpi);

    // The client area is sized first; AdjustWindowRectEx adds the caption, borders and menu bar
    // (TRUE) to give the outer size, with the window's own style and extended style.
    RECT frame{0, 0, scale_(kClientWidth), scale_(kClientHeight)};
    AdjustWindowRectEx(&frame, kWindowStyle, TRUE, WS_EX_CONTROLPARENT);
    SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm1::LayOutStatusPanes() {
    // Each part ends at its pane's right edge; the last fills the rest of the bar.
    std::vector<int> rightEdges;
    for (const ControlSpec& spec : FormControls()) {
        if (spec.kind == ControlKind::StatusPane) {
            rightEdges.push_back(scale_(spec.rect.left + spec.rect.width));
        }
    }
    // -1 makes the last part run to the bar's right edge; the edges follow the layout's panes in
    // the same order paneTexts_ was filled.
    rightEdges.back() = -1;
    SendMessageA(RzStatusBar1, SB_SETPARTS, rightEdges.size(),
                 reinterpret_cast<LPARAM>(rightEdges.data()));
    for (std::size_t pane = 0; pane < paneTexts_.size(); ++pane) {
        // SBT_NOBORDERS is ORed into the part index in wParam; the texts are set again after every
        // SB_SETPARTS.
        SendMessageA(RzStatusBar1, SB_SETTEXTA, pane | SBT_NOBORDERS,
                     reinterpret_cast<LPARAM>(paneTexts_[pane].c_str()));
    }
}

void TForm1::PlaceOnScreen() {
    RECT frame;
    // The outer size set by LayOut is what must fit on the screen.
    GetWindowRect(hwnd_, &frame);
    const POINT designed{scale_(kDesignedPlace.x), scale_(kDesignedPlace.y)};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // The monitor nearest the designed point is used; rcWork excludes the taskbar.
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
    // Focus goes to the layout's first tab stop once the window is shown.
    SetFocus(Component(FirstTabStop()));
}

LRESULT CALLBACK TForm1::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // Before the object pointer is stored, and after WM_NCDESTROY clears it, messages get default
    // handling.
    if (form == nullptr) {
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    return form->HandleMessage(message, wParam, lParam);
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // hwnd is copied because WM_NCDESTROY sets hwnd_ to null before DefWindowProcA is called
    // below.
    const HWND hwnd = hwnd_;
    switch (message) {
        case WM_COMMAND:
            // EN_CHANGE from the edits also arrives as WM_COMMAND; it is handled apart, so a text
            // change never reaches Command.
            if (HIWORD(wParam) == EN_CHANGE) {
                const auto field = reinterpret_cast<HWND>(lParam);
                if (field == Edit1 || field == Edit2) {
                    FieldTextChanged(field == Edit1 ? ControlId::Edit1 : ControlId::Edit2);
                }
                return 0;
            }
            Command(LOWORD(wParam));
            return 0;
        case WM_TIMER:
            if (wParam == kTimer1) {
                Timer1Ticked();
            }
            return 0;
        case WM_CLOSE:
            // Closing goes through the form: when CloseRequested refuses, the window stays and
            // DefWindowProcA never sees WM_CLOSE.
            if (CloseRequested()) {
                EndProgram();
            }
            return 0;
        case WM_ACTIVATE:
            // The control that had the keyboard focus gets it back when the window is active
            // again, after a box or another program.
            if (LOWORD(wParam) == WA_INACTIVE) {
                const HWND focus = GetFocus();
                if (focus != nullptr && IsChild(hwnd_, focus)) {
                    // Only a focus inside this window is remembered, not one in another top-level
                    // window.
                    lastFocus_ = focus;
                }
            } else if (IsUsable(lastFocus_)) {
                SetFocus(lastFocus_);
                // Returning 0 keeps DefWindowProcA from setting a focus of its own over this one.
                return 0;
            }
            break;
        case kDpiChanged: {
            // The new DPI is in LOWORD(wParam); LayOut already resizes the window, so only the
            // suggested position is taken.
            scale_.dpi = LOWORD(wParam);
            LayOut();
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_DESTROY:
            // quitOnDestroy_ is set by EndProgram; a destroy without it leaves the message loop
            // running.
            if (quitOnDestroy_) {
                PostQuitMessage(0);
            }
            break;
        case WM_NCDESTROY:
            // Last message of the window: the object pointer is cleared so later messages get
            // default handling, and hwnd_ becomes null, which IsEnabled, FieldMessage and the
            // destructor test.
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
    // IsDialogMessage sends IDOK for Enter; when an enabled button whose parent is the main window
    // has the focus, the command becomes that button's own id.
    if (command == IDOK && focus != nullptr && GetParent(focus) == hwnd_ &&
        ClassOf(focus) == "Button" && IsWindowEnabled(focus)) {
        command = static_cast<UINT>(GetDlgCtrlID(focus));
    }
    // Each popup range is open-ended above its base, so the ranges are tested in this order.
    // Example: kTargetItemBase + 3 is item 3 of the list last given to FillPopup for popd,
    // separators counted.
    if (command >= kTargetItemBase) {
        PopupItemClicked(MenuSide::Target, command - kTargetItemBase);
    } else if (command >= kSourceItemBase) {
        PopupItemClicked(MenuSide::Source, command - kSourceItemBase);
    } else if (command >= kMenuCommandBase && command < kMenuCommandBase + kMenuItemCount) {
        const auto item = static_cast<MenuItemId>(command - kMenuCommandBase);
        // Win32 does not flip check marks itself: the mark is flipped before MenuItemChosen, so
        // the handler already reads the new state through IsChecked.
        if (MenuItem(item).kind == MenuItemKind::CheckItem) {
            CheckMenuItem(MainMenu1, command,
                          MF_BYCOMMAND | (IsChecked(item) ? MF_UNCHECKED : MF_CHECKED));
        }
        MenuItemChosen(item);
    } else if (command >= kControlCommandBase && command < kControlCommandBase + kControlCount) {
        ButtonClicked(static_cast<ControlId>(command - kControlCommandBase));
    }
}

LRESULT CALLBACK TForm1::FieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam,
                                   UINT_PTR id, DWORD_PTR data) {
    auto* form = reinterpret_cast<TForm1*>(data);
    // The subclass is removed on the field's last message, and that message then goes on to the
    // default procedure.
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
            const MouseButton button =
                message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK   ? MouseButton::Right
                : message == WM_MBUTTONDOWN || message == WM_MBUTTONDBLCLK ? MouseButton::Middle
                                                                           : MouseButton::Left;
            FieldMouseDown(field == Edit1 ? ControlId::Edit1 : ControlId::Edit2, button);
            // When the window was destroyed while FieldMouseDown ran, the click is swallowed
            // rather than passed to the field's default handling.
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

void TForm1::PopUpMenu(HWND field, LPARAM at) {
    // PopupMayOpen decides whether the menu opens at all.
    if (!PopupMayOpen(field == Edit1 ? ControlId::Edit1 : ControlId::Edit2)) {
        return;
    }
    // Screen coordinates are signed 16-bit values, negative on monitors left of or above the
    // primary one, hence the casts through short.
    POINT place{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    // An lParam of -1 means the menu was asked for from the keyboard.
    if (at == -1) {  // from the keyboard: below the field's left end
        RECT box;
        GetWindowRect(field, &box);
        place = {box.left, box.bottom};
    }
    // The main window owns the menu, so the chosen item's id arrives as WM_COMMAND at
    // HandleMessage and thus at Command.
    TrackPopupMenu(field == Edit1 ? pops : popd, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON,
                   place.x, place.y, 0, hwnd_, nullptr);
}

UINT TForm1::ItemCommand(MenuSide side, const std::string& name) const {
    const std::vector<MenuEntry>& entries = Entries(side);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Separators are skipped but still counted, so the command is the base plus the entry's
        // index in Entries(side); 0 means no entry has that name.
        if (entries[i].kind != MenuEntry::Kind::Separator && entries[i].name == name) {
            return (side == MenuSide::Source ? kSourceItemBase : kTargetItemBase) +
                   static_cast<UINT>(i);
        }
    }
    return 0;
}

std::string TForm1::EsTimeText() const {
    // Read from the kept texts, not from the bar.
    return paneTexts_[KindPosition(ControlId::EsTime)];
}

std::string TForm1::NoticeText() const {
    // Read back from the status bar itself, unlike EsTimeText.
    return PaneText(static_cast<int>(KindPosition(ControlId::RzStatusPane2)));
}

std::string TForm1::PaneText(int pane) const {
    // The length is in LOWORD; the buffer gets one more byte for the terminating null and is then
    // cut back to the length.
    const auto length = LOWORD(SendMessageA(RzStatusBar1, SB_GETTEXTLENGTHA, pane, 0));
    std::string text(length + 1u, '\0');
    SendMessageA(RzStatusBar1, SB_GETTEXTA, pane, reinterpret_cast<LPARAM>(text.data()));
    text.resize(length);
    return text;
}

void TForm1::SetTitle(const std::string& title) {
    SetWindowTextA(hwnd_, title.c_str());
}

void TForm1::SetEnabled(ControlId control, bool enabled) {
    const HWND handle = Component(control);
    const HWND focus = GetFocus();
    EnableWindow(handle, enabled ? TRUE : FALSE);
    // A disabled control cannot keep the keyboard focus: it moves on in the tab order.
    if (!enabled && focus == handle) {
        SetFocus(GetNextDlgTabItem(hwnd_, handle, FALSE));
    }
}

bool TForm1::IsEnabled(ControlId control) const {
    // False once the window is destroyed, whatever the control.
    return hwnd_ != nullptr && IsWindowEnabled(Component(control));
}

void TForm1::SetText(ControlId control, const std::string& text) {
    if (Control(control).kind != ControlKind::StatusPane) {
        SetWindowTextA(Component(control), text.c_str());
        return;
    }
    const std::size_t pane = KindPosition(control);
    paneTexts_[pane] = text;  // kept for when the status bar is laid out again
    SendMessageA(RzStatusBar1, SB_SETTEXTA, pane | SBT_NOBORDERS,
                 reinterpret_cast<LPARAM>(paneTexts_[pane].c_str()));
}

std::string TForm1::Text(ControlId field) const {
    const HWND handle = Component(field);
    // One byte more for the null; the string is cut to the count GetWindowTextA reports, so an
    // empty field gives an empty string.
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(handle)) + 1, '\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextA(handle, text.data(), static_cast<int>(text.size()))));
    return text;
}

void TForm1::SelectItem(ControlId group, int index) {
    // at() throws std::out_of_range for an index outside the group's items.
    SendMessageA(ItemsOf(group).at(static_cast<std::size_t>(index)), BM_SETCHECK, BST_CHECKED, 0);
}

int TForm1::SelectedItem(ControlId group) const {
    const std::vector<HWND> items = ItemsOf(group);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The first checked item wins; -1 when none is checked.
        if (SendMessageA(items[i], BM_GETCHECK, 0, 0) == BST_CHECKED) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool TForm1::IsChecked(MenuItemId item) const {
    // The option's state is read from the menu's check mark, which Command flips.
    return (GetMenuState(MainMenu1, MenuCommand(item), MF_BYCOMMAND) & MF_CHECKED) != 0;
}

void TForm1::SetTimer1Active(bool active) {
    if (active) {
        // timerActive_ records whether SetTimer succeeded; calling it again with the same id
        // replaces the timer rather than adding one.
        timerActive_ = SetTimer(hwnd_, kTimer1, kTimer1IntervalMs, nullptr) != 0;
    } else {
        KillTimer(hwnd_, kTimer1);
        timerActive_ = false;
    }
}

void TForm1::FillPopup(MenuSide side, const std::vector<PopupItem>& items) {
    const bool source = side == MenuSide::Source;
    const HMENU menu = source ? pops : popd;
    const UINT base = source ? kSourceItemBase : kTargetItemBase;
    // The menu is emptied and rebuilt; each item's command is the base plus its index in items,
    // separators included, which Command subtracts again.
    ClearMenu(menu);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const PopupItem& item = items[i];
        if (item.separator) {
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenuA(menu, MF_STRING | (item.enabled ? 0 : MF_GRAYED),
                        base + static_cast<UINT>(i), item.caption.c_str());
        }
    }
}

std::optional<std::string> TForm1::RunDialog(FileDialogKind kind) {
    std::optional<std::string> name = RunFileDialog(kind);
    // Only a confirmed save name is remembered; a cancelled dialog keeps the previous one.
    if (name && kind == FileDialogKind::Save) {
        lastSaveName_ = *name;  // offered again next time
    }
    return name;
}

bool TForm1::RunBox(BoxKind kind, const std::string& text, bool answerAtOnce) {
    // Only IDYES gives true; OK and No both give false.
    return varnel::RunBox(hwnd_, kind, text, answerAtOnce) == IDYES;
}

void TForm1::AnswerOpenBox() {
    varnel::AnswerOpenBox();
}

void TForm1::HandlePendingEvents() {
    MSG message;
    // The queue is drained without waiting; a WM_QUIT removed here never reaches the main loop, so
    // QuitRequested is called in its place.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            QuitRequested();
            continue;
        }
        // Messages pass through IsDialogMessage as in the main loop, so Tab and Enter behave the
        // same while a job runs.
        if (hwnd_ == nullptr || !IsDialogMessageA(hwnd_, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
}

void TForm1::KeepingFocus(const std::function<void()>& work) {
    const HWND focus = GetFocus();
    work();
    // The focus goes back only if that control still exists and can take it; work may have
    // destroyed, hidden or disabled it.
    if (IsUsable(focus)) {
        SetFocus(focus);
    }
}

void TForm1::EndProgram() {
    // Set before DestroyWindow, so WM_DESTROY posts the quit message.
    quitOnDestroy_ = true;
    DestroyWindow(hwnd_);
}

void TForm1::DrawDiskMap(const DiskMapView& view) {
    diskMap_->SetView(view);
}

void TForm1::OpenDiskMap() {
    diskMap_->Open();
}

void TForm1::OpenWebPage(const std::string& url) {
    OpenPage(url.c_str());
}

}  // namespace varnel
