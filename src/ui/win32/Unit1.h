// The main window TForm1 on the plain Win32 API: the components of the window, its state
// fields, the handlers that wire the imaging job, the source and target menus and the progress
// display together, and the window services the job uses. The rules behind the handlers (what
// a menu holds, what an item chooses, the job, the tick, the boxes' texts) are shared with the
// Qt window; this window draws and wires.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "discovery/endpoint_menu.h"
#include "engine/job/gauge.h"
#include "engine/job/window_services.h"
#include "ui/form/form_texts.h"
#include "ui/win32/window_scale.h"

namespace varnel {

// The two file dialogs: od for the source image item, sd for the target image item.
enum class FileDialogKind { Open, Save };

class TForm1 : public WindowServices {
  public:
    // Command identifiers of the buttons and of the menu bar's items. Buttons keep clear of
    // IDOK and IDCANCEL, which the dialog keys send.
    enum Command : UINT {
        kButton1 = 101,
        kButton2 = 102,
        kButton3 = 103,
        kButton4 = 104,
        kClose1 = 201,
        kManual1 = 202,
        kAbout1 = 203,
        kVerify1 = 204,          // checkable: verify after writing
        kSourceItemBase = 1000,  // pops' items: kSourceItemBase + index of the entry
        kTargetItemBase = 3000,  // popd's items
    };

    // Creates the window with all its components, not yet shown, and runs FormCreate.
    TForm1();
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Shows the window and gives the keyboard focus to the first control, Button1.
    void Show();
    // The window; null once it has been destroyed (the end of the program).
    HWND Handle() const { return hwnd_; }

    // State fields, zero when the window is created.
    std::string SourcePath;
    std::string TargetPath;
    std::int32_t TickCount = 0;
    // StopRequested and PauseRequested are the fields behind the services of the same names.
    bool TargetIsFile = false;
    std::string DriveStem;
    std::string DevicePrefix;

    // Components, named as in the window's layout. The menu bar's items are commands.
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
    HWND RzStatusBar1 = nullptr;               // panes: 0 EsTime, 1 RzStatusPane2
    const char* statusNotice_ = kMakerNotice;  // the text of RzStatusPane2
    HWND gg = nullptr;
    HWND Label2 = nullptr;
    HWND Edit2 = nullptr;
    HWND Panel1 = nullptr;
    HWND RzLabel1 = nullptr;
    HWND Begsec = nullptr;
    HWND Secradio = nullptr;
    std::array<HWND, 4> SecradioItems{};

    // Runs od or sd modally and gives the confirmed file name with its full path, or nothing
    // when the user cancelled. Tests replace it to answer the dialogs.
    std::function<std::optional<std::string>(FileDialogKind)> RunFileDialog;
    // Opens the maker's page in the default browser (ShellExecuteA); tests replace it.
    std::function<void(const char* url)> OpenPage;

    // The texts of the status panes.
    std::string EsTimeText() const;
    std::string NoticeText() const { return PaneText(1); }
    std::string PaneText(int pane) const;
    bool Timer1Active() const { return timerActive_; }
    // True from a close request during a job until the program ends.
    bool EndRequested() const { return endRequested_; }
    bool JobRunning() const { return jobRunning_; }
    // The entries behind the items of pops and popd as last built.
    const std::vector<MenuEntry>& SourceEntries() const { return sourceEntries_; }
    const std::vector<MenuEntry>& TargetEntries() const { return targetEntries_; }
    // The command of the item named `name` of a menu as last built; 0 when there is none.
    UINT ItemCommand(MenuSide side, const std::string& name) const;
    // The dots per inch the window is laid out for.
    int Dpi() const { return scale_.dpi; }

    // Handlers.
    void FormCreate();
    void Button1Click();
    void Button2Click();
    void Button4Click();
    void Button3Click();
    void About1Click();
    void Close1Click();
    void Edit1MouseDown(UINT button);
    void Edit2MouseDown(UINT button);
    void SourceItemClick(UINT command);
    void TargetItemClick(UINT command);
    void Timer1Timer();

    // WindowServices.
    JobInputs ReadJobInputs() override;
    void DisableControls() override;
    void EnableControls() override;
    void ProcessMessages() override;
    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
    void SecondPassStarted(bool verifying) override;
    TGauge& Gauge() override { return gauge_; }
    bool& StopRequested() override { return stopRequested_; }
    bool& PauseRequested() override { return pauseRequested_; }

  private:
    // Sets RzStatusPane2's text, kept for when the status bar is laid out again.
    void SetStatusNotice(const char* text);
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK FieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR id, DWORD_PTR data);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // A message of Edit1 or Edit2; true when the field must not see it.
    bool FieldMessage(HWND field, UINT message, WPARAM wParam, LPARAM lParam);
    void CreateComponents();
    void CreateMenus();
    void LayOut();
    void PlaceOnScreen();
    void Command(UINT command);
    void CloseRequested();
    void SetJobControlsEnabled(bool enabled);
    void FieldMouseDown(UINT button, HWND field, MenuSide side);
    void RebuildMenu(MenuSide side);
    void PopUpMenu(HWND field, LPARAM at);
    void SetField(HWND field, const std::string& text);
    std::string FieldText(HWND field) const;
    // Runs a handler; an exception that leaves it is shown in the exception box.
    void Guarded(const std::function<void()>& handler);

    HWND hwnd_ = nullptr;
    WindowScale scale_;
    HFONT font_ = nullptr;
    TGauge gauge_;
    bool stopRequested_ = false;
    bool pauseRequested_ = false;
    bool jobRunning_ = false;
    bool endRequested_ = false;
    bool timerActive_ = false;
    bool quitOnDestroy_ = false;  // the window goes because the program ends
    HWND lastFocus_ = nullptr;    // the control that had the focus when the window went inactive
    std::vector<MenuEntry> sourceEntries_;
    std::vector<MenuEntry> targetEntries_;
    std::string lastSaveName_;
    std::string esTime_;  // the text of the pane EsTime  // sd offers the last confirmed name again
};

}  // namespace varnel
