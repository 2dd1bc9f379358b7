// What the form needs of a windowing toolkit: the few things only a toolkit can do with the
// controls it drew from the layout (form_layout.h). The Qt window and the Win32 window each
// implement it; the form decides when to call what.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "discovery/endpoint_menu.h"
#include "ui/form/disk_map_view.h"
#include "ui/form/form_layout.h"
#include "ui/form/popup_items.h"

namespace varnel {

enum class BoxKind {
    Message,   // no icon, one OK button for Enter, Esc and the close button
    Question,  // Yes and No; No is the default and the answer to Esc and to closing the box
    Exception  // the error icon and one OK button
};

// The two file dialogs: od for the source image item, sd for the target image item.
enum class FileDialogKind { Open, Save };

enum class MouseButton { Left, Middle, Right };

class FormToolkit {
  public:
    virtual ~FormToolkit() = default;

    // The application title: the window's caption, the taskbar's text and every box's caption.
    virtual void SetTitle(const std::string& title) = 0;

    virtual void SetEnabled(ControlId control, bool enabled) = 0;
    virtual bool IsEnabled(ControlId control) const = 0;
    // The text of an edit field (a file name as the system names files) or of a status pane.
    virtual void SetText(ControlId control, const std::string& text) = 0;
    virtual std::string Text(ControlId field) const = 0;
    // The radio item `index` of `group` becomes the selected one.
    virtual void SelectItem(ControlId group, int index) = 0;
    // The index of the selected radio item of `group`, or -1 when none is.
    virtual int SelectedItem(ControlId group) const = 0;
    virtual bool IsChecked(MenuItemId item) const = 0;
    // Starts Timer1 afresh (its first tick falls due one interval later) or stops it.
    virtual void SetTimer1Active(bool active) = 0;

    // Replaces the items of the source menu pops or the target menu popd. A click on the item
    // at `index` is reported as Form::PopupItemClicked(side, index).
    virtual void FillPopup(MenuSide side, const std::vector<PopupItem>& items) = 0;

    // Runs od or sd modally: the confirmed file name with its full path, or nothing when the
    // user cancelled. od opens with an empty name and without a filter; sd with the filters of
    // kSaveFilters, the first one chosen, and the name last confirmed in it, and asks before an
    // existing file is overwritten. Neither adds an extension, except the one sd's filter
    // gives a name (SavedName).
    virtual std::optional<std::string> RunDialog(FileDialogKind kind) = 0;

    // Runs a box modally, captioned with the application title, and tells whether the user
    // answered Yes. With `answerAtOnce` it answers itself as Esc would as soon as it appears.
    virtual bool RunBox(BoxKind kind, const std::string& text, bool answerAtOnce) = 0;
    // The message or question box that is open now answers itself as Esc would; an exception
    // box waits for the user.
    virtual void AnswerOpenBox() = 0;

    // The disk-map window (disk_map_layout.h), a window of its own beside the main window that
    // the user may close: DrawDiskMap sets what it shows, now or once it opens; OpenDiskMap
    // shows it beside the main window (made the first time) or, when it is open, brings it to
    // the front.
    virtual void DrawDiskMap(const DiskMapView& view) = 0;
    virtual void OpenDiskMap() = 0;

    // Handles every event that is waiting and returns as soon as none is; never waits.
    virtual void HandlePendingEvents() = 0;
    // Runs `work`; the control that had the keyboard focus gets it back afterwards, if it can
    // take it.
    virtual void KeepingFocus(const std::function<void()>& work) = 0;
    // The window goes and the program ends.
    virtual void EndProgram() = 0;
    // Opens the page in the default browser; whether anything opened is not looked at.
    virtual void OpenWebPage(const std::string& url) = 0;
};

}  // namespace varnel
