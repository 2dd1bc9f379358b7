// The main window TForm1 on the plain Win32 API: it draws the form's layout
// (ui/form/form_layout.h) with the components named as in the layout, hands its messages to the
// form (MainForm) and does for the form what only the toolkit can do (FormToolkit).
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/form/form_layout.h"
#include "ui/form/form_toolkit.h"
#include "ui/form/main_form.h"
#include "ui/win32/disk_map_window.h"
#include "ui/win32/window_scale.h"

namespace varnel {

class TForm1 : private FormToolkit, public MainForm {
  public:
    // Command identifiers: a push button's is ControlCommand of its id (clear of IDOK and
    // IDCANCEL, which the dialog keys send), an item of the menu bar's MenuCommand of its id;
    // the items of pops and popd count up from their bases in the order of the menu.
    static constexpr UINT kControlCommandBase = 100;
    static constexpr UINT kMenuCommandBase = 200;
    static constexpr UINT kSourceItemBase = 1000;
    static constexpr UINT kTargetItemBase = 3000;
    static constexpr UINT ControlCommand(ControlId id) {
        return kControlCommandBase + static_cast<UINT>(id);
    }
    static constexpr UINT MenuCommand(MenuItemId id) {
        return kMenuCommandBase + static_cast<UINT>(id);
    }

    // Creates the window with all its components, not yet shown, and runs FormCreate.
    TForm1();
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Shows the window and gives the keyboard focus to the first control, Button1.
    void Show();
    // The window; null once it has been destroyed (the end of the program).
    HWND Handle() const { return hwnd_; }

    // Components, named as in the window's layout; the status panes EsTime and RzStatusPane2
    // are the parts 0 and 1 of RzStatusBar1. The menu bar's items are commands.
    HWND Button1 = nullptr;
    HWND Button2 = nullptr;
    HWND GroupBox1 = nullptr;
    HWND Label1 = nullptr;
    HWND Edit1 = nullptr;
    HMENU pops = nullptr;
    HMENU popd = nullptr;
    HMENU MainMenu1 = nullptr;
    HMENU File1 = nullptr;
    HMENU Help1 = nullptr;
    HWND Button3 = nullptr;
    HWND Button4 = nullptr;
    HWND RzStatusBar1 = nullptr;
    HWND gg = nullptr;
    HWND Label2 = nullptr;
    HWND Edit2 = nullptr;
    HWND Panel1 = nullptr;
    HWND RzLabel1 = nullptr;
    HWND Begsec = nullptr;
    HWND Secradio = nullptr;

    // Runs od or sd modally and gives the confirmed file name with its full path, or nothing
    // when the user cancelled. Tests replace it to answer the dialogs.
    std::function<std::optional<std::string>(FileDialogKind)> RunFileDialog;
    // Opens the maker's page in the default browser (ShellExecuteA); tests replace it.
    std::function<void(const char* url)> OpenPage;

    // The texts of the status panes.
    std::string EsTimeText() const;
    std::string NoticeText() const;
    std::string PaneText(int pane) const;
    bool Timer1Active() const { return timerActive_; }
    // The command of the item named `name` of a menu as last built; 0 when there is none.
    UINT ItemCommand(MenuSide side, const std::string& name) const;
    // The dots per inch the window is laid out for.
    int Dpi() const { return scale_.dpi; }
    // The disk-map window, hidden until opened.
    DiskMapWindow& DiskMap() { return *diskMap_; }

  private:
    // Where a control lies: the window it is a child of and its rectangle there. A group box
    // is a frame drawn beside the controls it frames, which lie in its own container.
    struct Placement {
        HWND parent;
        FormRect rect;
    };

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK FieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR id, DWORD_PTR data);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // A message of Edit1 or Edit2; true when the field must not see it.
    bool FieldMessage(HWND field, UINT message, WPARAM wParam, LPARAM lParam);
    void CreateComponents();
    HWND CreateControl(const ControlSpec& spec);
    void NameComponents();
    Placement PlacementOf(const ControlSpec& spec) const;
    HWND Component(ControlId id) const { return controls_[IndexOf(id)]; }
    // The radio items of `group`, in order.
    std::vector<HWND> ItemsOf(ControlId group) const;
    void CreateMenus();
    void LayOut();
    void LayOutStatusPanes();
    void PlaceOnScreen();
    void Command(UINT command);
    void PopUpMenu(HWND field, LPARAM at);

    // FormToolkit.
    void SetTitle(const std::string& title) override;
    void SetEnabled(ControlId control, bool enabled) override;
    bool IsEnabled(ControlId control) const override;
    void SetText(ControlId control, const std::string& text) override;
    std::string Text(ControlId field) const override;
    void SelectItem(ControlId group, int index) override;
    int SelectedItem(ControlId group) const override;
    bool IsChecked(MenuItemId item) const override;
    void SetTimer1Active(bool active) override;
    void FillPopup(MenuSide side, const std::vector<PopupItem>& items) override;
    std::optional<std::string> RunDialog(FileDialogKind kind) override;
    bool RunBox(BoxKind kind, const std::string& text, bool answerAtOnce) override;
    void AnswerOpenBox() override;
    void HandlePendingEvents() override;
    void KeepingFocus(const std::function<void()>& work) override;
    void EndProgram() override;
    void OpenWebPage(const std::string& url) override;
    void DrawDiskMap(const DiskMapView& view) override;
    void OpenDiskMap() override;

    HWND hwnd_ = nullptr;
    WindowScale scale_;
    HFONT font_ = nullptr;
    std::array<HWND, kControlCount> controls_{};  // null for the status panes
    std::vector<std::string> paneTexts_;          // the texts of RzStatusBar1's parts
    bool timerActive_ = false;
    bool quitOnDestroy_ = false;  // the window goes because the program ends
    HWND lastFocus_ = nullptr;    // the control that had the focus when the window went inactive
    std::string lastSaveName_;    // sd offers the last confirmed name again
    std::unique_ptr<DiskMapWindow> diskMap_;
};

}  // namespace varnel
