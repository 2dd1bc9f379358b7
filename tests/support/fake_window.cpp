/*
 * Records each call the engine makes as an event string and answers from the test's script; every
 * hook runs inside its call before that call returns, and the gauge change hook set in the
 * constructor appends a snapshot to gaugeLog.
 */
#include "support/fake_window.h"

namespace varnel {

FakeWindow::FakeWindow() {
    gauge_.OnChange = [this] {
        gaugeLog.push_back({gauge_.MinValue(), gauge_.MaxValue(), gauge_.Progress()});
    };
}

std::vector<std::string> FakeWindow::EventsStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& event : events) {
        // rfind from position 0 can match only at the start, so an empty prefix returns every
        // event.
        if (event.rfind(prefix, 0) == 0) {
            found.push_back(event);
        }
    }
    return found;
}

void FakeWindow::DisableControls() {
    events.push_back("DisableControls");
}

void FakeWindow::EnableControls() {
    events.push_back("EnableControls");
}

void FakeWindow::ProcessMessages() {
    events.push_back("ProcessMessages");
    // Counted before the hook runs, so the first call passes 1.
    ++processCount;
    if (onProcessMessages) {
        onProcessMessages(processCount);
    }
}

void FakeWindow::ShowMessage(const std::string& text) {
    events.push_back("ShowMessage: " + text);
    messages.push_back(text);
    if (onShowMessage) {
        onShowMessage(text);
    }
}

bool FakeWindow::AskYesNo(const std::string& text) {
    events.push_back("AskYesNo: " + text);
    questions.push_back(text);
    if (onAskYesNo) {
        onAskYesNo(text);
    }
    if (answers.empty()) {
        return false;
    }
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

void FakeWindow::CopyProgress(std::int64_t bytesDone, std::int64_t bytesTotal) {
    progressReports.emplace_back(bytesDone, bytesTotal);
}

}  // namespace varnel
