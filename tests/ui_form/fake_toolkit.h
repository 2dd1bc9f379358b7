// A toolkit for tests of the form without a window: it keeps the controls' states as plain
// values, records every call in order and answers dialogs and boxes from a script.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/form/form_toolkit.h"

namespace varnel {

struct ShownBox {
    BoxKind kind = BoxKind::Message;
    std::string text;
    bool answerAtOnce = false;
};

class FakeToolkit : public FormToolkit {
  public:
    FakeToolkit();

    // Every call that acts, in order: "SetEnabled Edit1 off", "Timer1 on",
    // "SetText EsTime: ...", "FillPopup Source", "Dialog Open", "Box Message: ...",
    // "AnswerOpenBox", "HandlePendingEvents", "EndProgram", "OpenWebPage: ...",
    // "KeepingFocus begin", "KeepingFocus end", "DrawDiskMap", "OpenDiskMap".
    std::vector<std::string> calls;
    // Run with each call as it is recorded, before the call returns: to click Stop while the
    // job handles events, to close the window when the timer starts, or to throw.
    std::function<void(const std::string& call)> onCall;
    // The calls that begin with `prefix`, in order.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const;

    std::string title;
    std::array<bool, kControlCount> enabled{};
    std::array<std::string, kControlCount> texts{};  // the layout's captions at start
    int selectedItem = -1;
    std::array<bool, kMenuItemCount> checked{};
    bool timer1Active = false;
    std::vector<PopupItem> sourceItems;
    std::vector<PopupItem> targetItems;
    std::vector<ShownBox> boxes;
    // What the disk-map window was last told to show, and whether it was opened.
    DiskMapView diskMap;
    bool diskMapOpen = false;

    // Answers of the file dialogs in order; when none are left the dialog is cancelled.
    std::deque<std::optional<std::string>> dialogAnswers;
    // Answers Yes to every question box when set.
    bool answerYes = false;
    void SetTitle(const std::string& text) override;
    void SetEnabled(ControlId control, bool enable) override;
    bool IsEnabled(ControlId control) const override { return enabled[IndexOf(control)]; }
    void SetText(ControlId control, const std::string& text) override;
    std::string Text(ControlId field) const override { return texts[IndexOf(field)]; }
    void SelectItem(ControlId group, int index) override;
    int SelectedItem(ControlId /*group*/) const override { return selectedItem; }
    bool IsChecked(MenuItemId item) const override { return checked[IndexOf(item)]; }
    void SetTimer1Active(bool active) override;
    void FillPopup(MenuSide side, const std::vector<PopupItem>& items) override;
    std::optional<std::string> RunDialog(FileDialogKind kind) override;
    bool RunBox(BoxKind kind, const std::string& text, bool answerAtOnce) override;
    void AnswerOpenBox() override { Record("AnswerOpenBox"); }
    void HandlePendingEvents() override { Record("HandlePendingEvents"); }
    void KeepingFocus(const std::function<void()>& work) override;
    void EndProgram() override { Record("EndProgram"); }
    void OpenWebPage(const std::string& url) override { Record("OpenWebPage: " + url); }
    void DrawDiskMap(const DiskMapView& view) override;
    void OpenDiskMap() override;

  private:
    void Record(const std::string& call);
};

}  // namespace varnel
