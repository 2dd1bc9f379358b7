// The main window's behaviour, the same in both windows: its state fields, the handlers the
// layout wires and what each does in order, and the window services the imaging job uses.
// A window draws the layout (form_layout.h), reports its toolkit's events to the entry points
// below, and gives the form a FormToolkit for what only the toolkit can do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "discovery/endpoint_menu.h"
#include "engine/job/gauge.h"
#include "engine/job/imaging_job.h"
#include "engine/job/window_services.h"
#include "ui/form/disk_map_view.h"
#include "ui/form/endpoint_choice.h"
#include "ui/form/form_layout.h"
#include "ui/form/form_toolkit.h"

namespace varnel {

class MainForm : public WindowServices {
  public:
    // `toolkit` lives at least as long as the form.
    explicit MainForm(FormToolkit& toolkit) : toolkit_(toolkit) {}
    MainForm(const MainForm&) = delete;
    MainForm& operator=(const MainForm&) = delete;

    // State fields, zero when the window is created.
    std::string SourcePath;
    std::string TargetPath;
    std::int32_t TickCount = 0;
    // StopRequested and PauseRequested are the fields behind the services of the same names.
    bool TargetIsFile = false;
    std::string DriveStem;
    std::string DevicePrefix;

    bool JobRunning() const { return jobRunning_; }
    // True from a request to end the program during a job until the program ends.
    bool EndRequested() const { return endRequested_; }
    // The entries behind the items of pops (Source) or popd (Target) as last built.
    const std::vector<MenuEntry>& Entries(MenuSide side) const;

    // Entry points for the toolkit's events. Each runs the handler the layout wires to the
    // event; an exception that leaves a handler is shown in the exception box, and the window
    // goes on.
    void ButtonClicked(ControlId button);
    void MenuItemChosen(MenuItemId item);
    void PopupItemClicked(MenuSide side, std::size_t index);
    void FieldMouseDown(ControlId field, MouseButton button);
    // The text of Edit1 or Edit2 changed, by the user's keys or by a choice: a field left empty
    // clears its choice, so that Start warns about it.
    void FieldTextChanged(ControlId field);
    void Timer1Ticked();
    // Whether the context menu of Edit1 or Edit2 may open (the right button released over the
    // field, the context-menu key, Shift+F10): the field is enabled and its menu was built.
    bool PopupMayOpen(ControlId field) const;
    // The window is asked to close (its close button, the system menu, Alt+F4, 关闭): true
    // when it may go now. During a job the end of the program is requested instead.
    bool CloseRequested();
    // A request to end the program, met while events were handled: recorded and acted on when
    // the job has returned; the box that is open now, and every box after it, answers itself.
    void QuitRequested();

    // Handlers, named as the layout wires them.
    void FormCreate();
    void Button1Click();  // Start: one job
    void Button2Click();  // Stop
    void Button3Click();  // the maker's page
    void Button4Click();  // Pause
    void About1Click();
    void Close1Click();
    void DiskMap1Click();
    void Edit1MouseDown(MouseButton button);
    void Edit2MouseDown(MouseButton button);
    // A click on the item at `index` of pops or popd as last built.
    void SourceItemClick(std::size_t index);
    void TargetItemClick(std::size_t index);
    void Timer1Timer();

    // WindowServices.
    JobInputs ReadJobInputs() override;
    void DisableControls() override;
    void EnableControls() override;
    void ProcessMessages() override;
    void ShowMessage(const std::string& text) override;
    // Kept for the box at the end of the job, which the form shows with more in it.
    void ShowCompletion(const std::string& text) override { completionText_ = text; }
    bool AskYesNo(const std::string& text) override;
    void SecondPassStarted(bool verifying) override;
    void ShowCopyMap(const CopyMapView& view) override;
    void DecodingSource(const std::string& format) override;
    TGauge& Gauge() override { return gauge_; }
    bool& StopRequested() override { return stopRequested_; }
    bool& PauseRequested() override { return pauseRequested_; }

  private:
    // The copy whose map the disk-map window shows: the references hold until its end.
    struct ShownCopy {
        const RescueMap* map = nullptr;
        const SectorLayout* layout = nullptr;
        std::int64_t position = 0;
        std::int64_t firstPosition = 0;  // where this copy began
        std::int32_t firstTick = 0;      // TickCount when it began
    };

    void Guarded(const std::function<void()>& handler);
    void RunJob();
    // Before a job into an image file whose map exists: asks whether to go on from the map
    // (No deletes it), or says that it belongs to another copy. False when the job must not
    // run.
    bool AskAboutTheMap(const JobInputs& inputs);
    // The box at the end of a copy, after the files beside the image are seen to; it waits
    // for the user even when the end of the program was requested.
    void ShowEnding(const JobOutcome& outcome, const JobInputs& inputs);
    // After a copy, the image's hash file: written with the new hash, or removed when there is
    // none, since it would describe an earlier image (after a failure it stays, and no longer
    // checks). The reason when that failed; empty otherwise.
    std::string KeepHashFile(const JobInputs& inputs, const std::string& sha256);
    // Draws the shown copy's map; the first time it shows a bad sector, opens the disk map.
    void DrawCopyMap();
    void SetJobControlsEnabled(bool enabled);
    // A right press in an enabled field builds its menu anew.
    void FieldPressed(MenuSide side, MouseButton button);
    // What the item at `index` of the menu of `side` chooses; nothing for an item that
    // chooses nothing or a cancelled dialog.
    std::optional<EndpointChoice> Choose(MenuSide side, std::size_t index);
    std::vector<MenuEntry>& EntriesOf(MenuSide side);

    FormToolkit& toolkit_;
    TGauge gauge_;
    bool stopRequested_ = false;
    bool pauseRequested_ = false;
    bool jobRunning_ = false;
    bool endRequested_ = false;
    std::vector<MenuEntry> sourceEntries_;
    std::vector<MenuEntry> targetEntries_;
    std::string completionText_;
    std::optional<ShownCopy> shownCopy_;
    DiskMapView diskMap_ = EmptyDiskMapView();
    bool diskMapOpened_ = false;  // opened by itself during the shown copy
};

}  // namespace varnel
