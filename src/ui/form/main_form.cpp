/*
 * MainForm turns the toolkit's events into handlers, each wrapped so that any exception ends in an
 * exception box rather than leaving the event loop. The form also serves as the WindowServices of
 * the imaging job it starts, so the job's boxes, control locking, timer and status texts go
 * through the same toolkit. Popup item clicks set SourcePath, TargetPath and TargetIsFile, and a
 * job reads them at Start. jobRunning_ and endRequested_ coordinate a job that keeps handling
 * events while it runs with Start, close and quit requests arriving meanwhile. TickCount and
 * shownCopy_ feed the remaining-time pane and the disk map.
 */
#include "ui/form/main_form.h"

#include "engine/copy/sector_layout.h"
#include "engine/endpoints/device_paths.h"
#include "engine/endpoints/file_stream.h"
#include "engine/errors.h"
#include "engine/format.h"
#include "engine/job/job_report.h"
#include "engine/job/map_progress.h"
#include "engine/job/remaining_time.h"
#include "platform/winapi.h"
#include "ui/form/endpoint_choice.h"
#include "ui/form/exception_text.h"
#include "ui/form/form_texts.h"
#include "ui/form/job_boxes.h"

namespace varnel {

namespace {

// Any field other than Edit1 counts as the target side.
MenuSide SideOf(ControlId field) {
    return field == ControlId::Edit1 ? MenuSide::Source : MenuSide::Target;
}

// Removes a file beside the image; EWriteError when it is there and stays.
void DeleteBesideImage(const std::string& path) {
    // A file that is already gone counts as deleted; any other failure throws.
    if (!win::DeleteFileA(path.c_str()) && win::GetLastError() != win::ERROR_FILE_NOT_FOUND) {
        throw EWriteError(Format("Cannot delete file \"%s\". %s",
                                 win::GetFullPathNameA(path).c_str(),
                                 SystemErrorText(win::GetLastError()).c_str()));
    }
}

}  // namespace

// Both lookups pick the same member by side; EntriesOf gives write access so FieldPressed can
// refill the menu in place.
const std::vector<MenuEntry>& MainForm::Entries(MenuSide side) const {
    return side == MenuSide::Source ? sourceEntries_ : targetEntries_;
}

std::vector<MenuEntry>& MainForm::EntriesOf(MenuSide side) {
    return side == MenuSide::Source ? sourceEntries_ : targetEntries_;
}

// Button1 is not wrapped here. Button1Click must clear jobRunning_ and honour a pending end after
// the job, whatever the job threw.
void MainForm::ButtonClicked(ControlId button) {
    switch (button) {
        case ControlId::Button1:
            Button1Click();  // shows its own exceptions, after the job's clean-up
            return;
        case ControlId::Button2:
            Guarded([this] { Button2Click(); });
            return;
        case ControlId::Button3:
            Guarded([this] { Button3Click(); });
            return;
        case ControlId::Button4:
            Guarded([this] { Button4Click(); });
            return;
        default:
            return;
    }
}

void MainForm::MenuItemChosen(MenuItemId item) {
    switch (item) {
        case MenuItemId::Close1:
            Guarded([this] { Close1Click(); });
            return;
        case MenuItemId::About1:
            Guarded([this] { About1Click(); });
            return;
        case MenuItemId::DiskMap1:
            Guarded([this] { DiskMap1Click(); });
            return;
        default:
            // 帮助文档 does nothing; the checks of 写入后校验 and 计算校验值 are read when Start
            // is clicked.
            return;
    }
}

// Capturing by reference is enough because Guarded runs the lambda before it returns.
void MainForm::PopupItemClicked(MenuSide side, std::size_t index) {
    Guarded([&] {
        if (side == MenuSide::Source) {
            SourceItemClick(index);
        } else {
            TargetItemClick(index);
        }
    });
}

void MainForm::FieldMouseDown(ControlId field, MouseButton button) {
    Guarded([&] {
        if (field == ControlId::Edit1) {
            Edit1MouseDown(button);
        } else {
            Edit2MouseDown(button);
        }
    });
}

// Only an emptied field forgets its choice; typing other text keeps the path chosen from the menu.
// Clearing the target also clears TargetIsFile, so the next job builds no map or report path.
void MainForm::FieldTextChanged(ControlId field) {
    Guarded([&] {
        if (!toolkit_.Text(field).empty()) {
            return;
        }
        if (field == ControlId::Edit1) {
            SourcePath.clear();
        } else {
            TargetPath.clear();
            TargetIsFile = false;
        }
    });
}

void MainForm::Timer1Ticked() {
    Guarded([this] { Timer1Timer(); });
}

// The menu opens only on an enabled field whose entries a right press has already built.
bool MainForm::PopupMayOpen(ControlId field) const {
    return toolkit_.IsEnabled(field) && !Entries(SideOf(field)).empty();
}

// While a job runs, the window stays; Button1Click ends the program once the job returns.
bool MainForm::CloseRequested() {
    if (!jobRunning_) {
        return true;
    }
    // The job runs on; the program ends when it returns.
    QuitRequested();
    return false;
}

// Answers a box that is waiting now, and the flag makes every later message or question box answer
// itself, so the job can run to its end without the user.
void MainForm::QuitRequested() {
    endRequested_ = true;
    toolkit_.AnswerOpenBox();
}

// catch (...) covers every exception type, so no handler's failure reaches the toolkit's event
// loop.
void MainForm::Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        toolkit_.RunBox(BoxKind::Exception, ExceptionBoxText(CurrentExceptionMessage()), false);
    }
}

// Item 0 makes the first sector size the default choice.
void MainForm::FormCreate() {
    InitDeviceNames(DriveStem, DevicePrefix);
    toolkit_.SetTitle(kApplicationTitle);
    toolkit_.SelectItem(ControlId::Secradio, 0);
}

// Events handled during the job can deliver another Start click; the flag drops it. Guarded inside
// KeepingFocus swallows the job's exceptions, so jobRunning_ is always reset and a requested end
// is always carried out.
void MainForm::Button1Click() {
    if (jobRunning_) {
        return;
    }
    jobRunning_ = true;
    toolkit_.KeepingFocus([this] { Guarded([this] { RunJob(); }); });
    jobRunning_ = false;
    if (endRequested_) {
        toolkit_.EndProgram();
    }
}

// Device names are filled anew on each run. completionText_ starts empty for each job, so an
// earlier job's text cannot reach this job's ending box.
void MainForm::RunJob() {
    InitDeviceNames(DriveStem, DevicePrefix);
    const JobInputs inputs = ReadJobInputs();
    if (!AskAboutTheMap(inputs)) {
        return;
    }
    completionText_.clear();
    ShowEnding(RunImagingJob(*this), inputs);
}

// Returns whether the job may run. Saying No deletes the map, so the copy starts from the
// beginning; a Foreign map shows its box and stops the job before anything is written.
bool MainForm::AskAboutTheMap(const JobInputs& inputs) {
    if (inputs.MapPath.empty() || inputs.SourceFieldText.empty() ||
        inputs.TargetFieldText.empty() || inputs.SourcePath.empty()) {
        return true;  // no map, or the job warns and ends
    }
    const MapProgress progress = InspectMap(inputs);
    switch (progress.state) {
        case MapProgress::State::Resumable: {
            const bool goOn = AskYesNo(ResumeQuestion(progress));
            if (endRequested_) {
                return false;  // a box that answered itself decides nothing about the map
            }
            if (!goOn) {
                DeleteBesideImage(inputs.MapPath);
            }
            return true;
        }
        case MapProgress::State::Foreign:
            ShowMessage(ForeignMapText(progress));
            return false;
        case MapProgress::State::None:
        default:
            return true;
    }
}

// Returns an error message for the notes, or empty on success or when no image file is involved.
// An empty hash deletes any hash file beside the image, so no hash from before stays next to a new
// image.
std::string MainForm::KeepHashFile(const JobInputs& inputs, const std::string& sha256) {
    if (!inputs.TargetIsFile || inputs.TargetPath.empty()) {
        return "";
    }
    const std::string path = inputs.TargetPath + kHashFileEnding;
    if (win::GetFullPathNameA(path) == win::GetFullPathNameA(inputs.SourcePath)) {
        return "";  // never over the source
    }
    try {
        if (sha256.empty()) {
            DeleteBesideImage(path);
        } else {
            WriteTextFile(path, HashFileLine(sha256, inputs.TargetPath));
        }
    } catch (const Exception& error) {
        return error.Message();
    }
    return "";
}

void MainForm::ShowEnding(const JobOutcome& outcome, const JobInputs& inputs) {
    if (outcome.kind == JobOutcome::Kind::NoSectorSize) {
        toolkit_.RunBox(BoxKind::Message, completionText_, false);
    }
    if (outcome.kind != JobOutcome::Kind::Copied) {
        return;
    }
    const CopyResult& copy = outcome.copy;
    EndingNotes notes;
    notes.withHash = inputs.Hash;
    if (!outcome.reportError.empty()) {
        notes.notes.push_back("The report was not written: " + outcome.reportError);
    }
    // A failed deletion becomes a note in the ending box rather than an exception box, so the
    // ending is still shown.
    if (!inputs.MapPath.empty()) {
        // The map stays while the copy is not complete: a later Start goes on from it.
        if (copy.stopped || copy.unreadableSectors > 0) {
            notes.keptMap = win::GetFullPathNameA(inputs.MapPath);
        } else {
            try {
                DeleteBesideImage(inputs.MapPath);
            } catch (const Exception& error) {
                notes.notes.push_back(error.Message());
            }
        }
    }
    if (const std::string failed = KeepHashFile(inputs, copy.sha256); !failed.empty()) {
        notes.notes.push_back(failed);
    }
    // A stopped copy gets its text from StoppedMessage; a finished one uses the text collected
    // during the job.
    const std::string engineText =
        copy.stopped ? StoppedMessage(copy, inputs.TargetPath) : completionText_;
    toolkit_.RunBox(BoxKind::Message, EndingText(engineText, outcome, inputs.TargetPath, notes),
                    false);
}

void MainForm::Button2Click() {
    RequestStop(*this);
}

void MainForm::Button3Click() {
    toolkit_.OpenWebPage(kMakerPageUrl);
}

void MainForm::Button4Click() {
    RequestPause(*this);
}

void MainForm::About1Click() {
    toolkit_.OpenWebPage(kMakerPageUrl);
}

// While a job runs this only requests the end, and Button1Click ends the program afterwards.
void MainForm::Close1Click() {
    if (CloseRequested()) {
        toolkit_.EndProgram();
    }
}

// The current view is drawn first, so a window opened for the first time shows the latest map.
void MainForm::DiskMap1Click() {
    toolkit_.DrawDiskMap(diskMap_);
    toolkit_.OpenDiskMap();
}

void MainForm::Edit1MouseDown(MouseButton button) {
    FieldPressed(MenuSide::Source, button);
}

void MainForm::Edit2MouseDown(MouseButton button) {
    FieldPressed(MenuSide::Target, button);
}

// Pending events are handled before the press is judged. Only a right press on an enabled field
// rebuilds the menu from the present devices. The entries are stored so that a later click index
// picks the same entry the popup showed.
void MainForm::FieldPressed(MenuSide side, MouseButton button) {
    ProcessMessages();
    const ControlId field = side == MenuSide::Source ? ControlId::Edit1 : ControlId::Edit2;
    if (button != MouseButton::Right || !toolkit_.IsEnabled(field)) {
        return;
    }
    std::vector<MenuEntry>& entries = EntriesOf(side);
    entries = BuildEndpointMenu(side, DriveStem, DevicePrefix);
    toolkit_.FillPopup(side, PopupItemsOf(entries));
}

// Returns nothing for an index out of range or an entry without a name. Source items run the open
// dialog and target items the save dialog when ChooseMenuItem asks for one.
std::optional<EndpointChoice> MainForm::Choose(MenuSide side, std::size_t index) {
    const std::vector<MenuEntry>& entries = Entries(side);
    if (index >= entries.size() || entries[index].name.empty()) {
        return std::nullopt;  // not an item that chooses
    }
    std::optional<EndpointChoice> choice =
        ChooseMenuItem(side, entries[index].name, DriveStem, DevicePrefix, [&] {
            return toolkit_.RunDialog(side == MenuSide::Source ? FileDialogKind::Open
                                                               : FileDialogKind::Save);
        });
    if (choice) {
        // The field names the disk or volume as its item did.
        choice->fieldText = WithIdentity(choice->fieldText, entries[index].identity);
    }
    return choice;
}

void MainForm::SourceItemClick(std::size_t index) {
    if (const std::optional<EndpointChoice> choice = Choose(MenuSide::Source, index)) {
        SourcePath = choice->path;
        toolkit_.SetText(ControlId::Edit1, choice->fieldText);
    }
}

void MainForm::TargetItemClick(std::size_t index) {
    if (const std::optional<EndpointChoice> choice = Choose(MenuSide::Target, index)) {
        TargetPath = choice->path;
        toolkit_.SetText(ControlId::Edit2, choice->fieldText);
        TargetIsFile = choice->isFile;
    }
}

// While a copy is shown, each tick redraws its map as well as the remaining time.
void MainForm::Timer1Timer() {
    ++TickCount;
    if (const std::optional<std::string> text =
            RemainingTimeText(TickCount, gauge_.MaxValue(), gauge_.Progress())) {
        toolkit_.SetText(ControlId::EsTime, *text);
    }
    if (shownCopy_) {
        DrawCopyMap();
    }
}

// The first view of a copy records its start position and tick, so the rate covers this copy only,
// and resets diskMapOpened_ so the map window may open by itself once per copy. Pointers are kept,
// not copies, so they stay valid only until the ended view.
void MainForm::ShowCopyMap(const CopyMapView& view) {
    if (!shownCopy_) {
        shownCopy_ = ShownCopy{};
        shownCopy_->firstPosition = view.sourcePosition;
        shownCopy_->firstTick = TickCount;
        diskMapOpened_ = false;
    }
    shownCopy_->map = &view.map;
    shownCopy_->layout = &view.layout;
    shownCopy_->position = view.sourcePosition;
    if (view.ended) {
        DrawCopyMap();
        shownCopy_.reset();  // the references hold no longer
    }
}

// The rate is source bytes per tick. Example: from position 0 to 50,000,000 over 10 ticks gives
// 5,000,000 per tick. With no tick since the start there is no rate. The map window opens by
// itself at most once per copy, when the view first shows bad sectors.
void MainForm::DrawCopyMap() {
    const ShownCopy& copy = *shownCopy_;
    const std::int32_t ticks = TickCount - copy.firstTick;
    const std::optional<double> rate =
        ticks > 0
            ? std::optional<double>(static_cast<double>(copy.position - copy.firstPosition) / ticks)
            : std::nullopt;
    diskMap_ = MakeDiskMapView(*copy.map, *copy.layout, copy.position, rate);
    toolkit_.DrawDiskMap(diskMap_);
    if (!diskMapOpened_ && ShowsBadSectors(diskMap_)) {
        diskMapOpened_ = true;
        toolkit_.OpenDiskMap();
    }
}

// Example: with the third radio button selected, button is 2 and SectorSize is
// kSourceSectorSizes[2]; with none selected, button is -1 and SectorSize is 0.
JobInputs MainForm::ReadJobInputs() {
    JobInputs inputs;
    inputs.SourcePath = SourcePath;
    inputs.TargetPath = TargetPath;
    inputs.TargetIsFile = TargetIsFile;
    inputs.SourceFieldText = toolkit_.Text(ControlId::Edit1);
    inputs.TargetFieldText = toolkit_.Text(ControlId::Edit2);
    // The buttons of Secradio stand for the sector sizes in their order; none selected, none.
    const int button = toolkit_.SelectedItem(ControlId::Secradio);
    inputs.SectorSize = button >= 0 && button < static_cast<int>(kSourceSectorSizes.size())
                            ? kSourceSectorSizes[static_cast<std::size_t>(button)]
                            : 0;
    inputs.StartText = toolkit_.Text(ControlId::Begsec);
    inputs.Verify = toolkit_.IsChecked(MenuItemId::Verify1);
    inputs.Hash = toolkit_.IsChecked(MenuItemId::Hash1);
    // An image file keeps its map beside it while the copy is not complete, and its report.
    if (TargetIsFile && !TargetPath.empty()) {
        inputs.MapPath = TargetPath + kMapFileEnding;
        inputs.ReportPath = TargetPath + kReportFileEnding;
    }
    return inputs;
}

// Sets the controls in the order kJobLockedControls lists them.
void MainForm::SetJobControlsEnabled(bool enabled) {
    for (const ControlId control : kJobLockedControls) {
        toolkit_.SetEnabled(control, enabled);
    }
}

void MainForm::DisableControls() {
    SetJobControlsEnabled(false);
    // Each job's estimate rests on its own ticks only.
    TickCount = 0;
    // The timer starts only after the counter is reset, so the first tick counts as 1.
    toolkit_.SetTimer1Active(true);
}

// Restores the maker's notice, which the second-pass or decoding text may have replaced during the
// job.
void MainForm::EnableControls() {
    SetJobControlsEnabled(true);
    toolkit_.SetTimer1Active(false);
    toolkit_.SetText(ControlId::RzStatusPane2, kMakerNotice);
}

void MainForm::SecondPassStarted(bool /*verifying*/) {
    // The remaining time rests on the ticks of this pass only.
    TickCount = 0;
    toolkit_.SetText(ControlId::RzStatusPane2, kVerifyPassNotice);
}

void MainForm::DecodingSource(const std::string& format) {
    toolkit_.SetText(ControlId::RzStatusPane2, kDecodingNotice + format);
}

void MainForm::ProcessMessages() {
    toolkit_.HandlePendingEvents();
}

// Once the end is requested, each box answers itself as Esc would.
void MainForm::ShowMessage(const std::string& text) {
    toolkit_.RunBox(BoxKind::Message, text, endRequested_);
}

// After an end request the box answers itself as Esc would, which for a question is No, so this
// returns false.
bool MainForm::AskYesNo(const std::string& text) {
    return toolkit_.RunBox(BoxKind::Question, text, endRequested_);
}

}  // namespace varnel
