/*
 * Each override stores what it was given in a public field, then records a one-line text of the
 * call through Record. Record appends that text to calls and passes it to onCall. File dialogs
 * take their answers from the front of dialogAnswers, and question boxes answer from answerYes. A
 * test therefore scripts the answers first, drives the form, and then reads the fields and calls.
 */
#include "fake_toolkit.h"

namespace varnel {

namespace {

std::string NameOf(ControlId control) {
    return Control(control).name;
}

// Any kind not listed is named Message.
const char* NameOf(BoxKind kind) {
    switch (kind) {
        case BoxKind::Question:
            return "Question";
        case BoxKind::Exception:
            return "Exception";
        case BoxKind::Message:
        default:
            return "Message";
    }
}

}  // namespace

// Every control starts enabled and holds the caption the layout table gives it.
FakeToolkit::FakeToolkit() {
    enabled.fill(true);
    for (const ControlSpec& spec : FormControls()) {
        texts[IndexOf(spec.id)] = spec.caption;
    }
}

std::vector<std::string> FakeToolkit::CallsStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& call : calls) {
        if (call.starts_with(prefix)) {
            found.push_back(call);
        }
    }
    return found;
}

// The call is already in calls when onCall runs, so a callback sees it recorded. An exception
// thrown from onCall leaves it recorded.
void FakeToolkit::Record(const std::string& call) {
    calls.push_back(call);
    if (onCall) {
        onCall(call);
    }
}

void FakeToolkit::SetTitle(const std::string& text) {
    title = text;
    Record("SetTitle: " + text);
}

void FakeToolkit::SetEnabled(ControlId control, bool enable) {
    enabled[IndexOf(control)] = enable;
    Record("SetEnabled " + NameOf(control) + (enable ? " on" : " off"));
}

void FakeToolkit::SetText(ControlId control, const std::string& text) {
    texts[IndexOf(control)] = text;
    Record("SetText " + NameOf(control) + ": " + text);
}

void FakeToolkit::SelectItem(ControlId group, int index) {
    selectedItem = index;
    Record("SelectItem " + NameOf(group) + " " + std::to_string(index));
}

void FakeToolkit::SetTimer1Active(bool active) {
    timer1Active = active;
    Record(active ? "Timer1 on" : "Timer1 off");
}

void FakeToolkit::FillPopup(MenuSide side, const std::vector<PopupItem>& items) {
    (side == MenuSide::Source ? sourceItems : targetItems) = items;
    Record(side == MenuSide::Source ? "FillPopup Source" : "FillPopup Target");
}

std::optional<std::string> FakeToolkit::RunDialog(FileDialogKind kind) {
    Record(kind == FileDialogKind::Open ? "Dialog Open" : "Dialog Save");
    // An empty queue answers as a cancelled dialog; a queued nullopt does the same for a single
    // dialog.
    if (dialogAnswers.empty()) {
        return std::nullopt;
    }
    std::optional<std::string> answer = dialogAnswers.front();
    dialogAnswers.pop_front();
    return answer;
}

bool FakeToolkit::RunBox(BoxKind kind, const std::string& text, bool answerAtOnce) {
    boxes.push_back({kind, text, answerAtOnce});
    Record(std::string("Box ") + NameOf(kind) + ": " + text);
    // Only a question box can return true, and only when answerYes is set and the box is not
    // answered at once. Every box is stored in boxes first.
    return kind == BoxKind::Question && answerYes && !answerAtOnce;
}

void FakeToolkit::DrawDiskMap(const DiskMapView& view) {
    diskMap = view;
    Record("DrawDiskMap");
}

void FakeToolkit::OpenDiskMap() {
    diskMapOpen = true;
    Record("OpenDiskMap");
}

void FakeToolkit::KeepingFocus(const std::function<void()>& work) {
    // The end is recorded only if work returns normally.
    Record("KeepingFocus begin");
    work();
    Record("KeepingFocus end");
}

}  // namespace varnel
