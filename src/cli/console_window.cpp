/*
 * Answers the job's questions from the force and fit flags, writes messages and findings to the
 * error stream, and passes progress to an optional ProgressLine. Before a message or question is
 * written, the progress line is ended so the text does not land inside it. The stop flag is set
 * from the signal state each time ProcessMessages or StopRequested runs, and is never cleared
 * here.
 */
#include "cli/console_window.h"

#include "cli/progress_line.h"
#include "cli/stop_signals.h"
#include "engine/errors.h"
#include "engine/format.h"
#include "engine/job/imaging_job.h"

namespace varnel {

ConsoleWindow::ConsoleWindow(JobInputs inputs, bool force, bool fit, std::ostream& err,
                             ProgressLine* progress)
    : inputs_(std::move(inputs)), force_(force), fit_(fit), err_(err), progress_(progress) {}

void ConsoleWindow::NoteStopSignal() {
    if (ScopedStopSignals::StopSignalled()) {
        stopRequested_ = true;
    }
}

// The sector size is ignored; the text is written without ending the progress line or flushing.
void ConsoleWindow::ShowFinding(const std::string& text, std::int32_t /*sectorSize*/) {
    err_ << text << '\n';
}

void ConsoleWindow::ShowCompletion(const std::string& text) {
    // A later completion text replaces an earlier one; nothing is printed here.
    completion_ = text;
}

void ConsoleWindow::ShowMessage(const std::string& text) {
    EndProgressLine();
    err_ << text << '\n' << std::flush;
}

bool ConsoleWindow::AskToOverwrite(const std::string& target, const std::string& /*question*/) {
    if (force_) {
        return true;
    }
    EndProgressLine();
    // Only reached without --force; the refusal names the target as given.
    err_ << Format("\"%s\" is a disk, a volume or a device and is not overwritten without --force.",
                   target.c_str())
         << '\n'
         << std::flush;
    return false;
}

bool ConsoleWindow::AskYesNo(const std::string& /*text*/) {
    return force_;
}

bool ConsoleWindow::AcceptFit(const std::string& finding) {
    EndProgressLine();
    err_ << finding << '\n';
    if (!fit_) {
        err_ << "Nothing was written: give --fit to write the image without its end.\n";
    }
    err_ << std::flush;
    return fit_;
}

// Without a progress line the progress is dropped.
void ConsoleWindow::CopyProgress(std::int64_t bytesDone, std::int64_t bytesTotal) {
    if (progress_ != nullptr) {
        progress_->Update(bytesDone, bytesTotal);
    }
}

void ConsoleWindow::SecondPassStarted(bool verifying) {
    if (progress_ != nullptr) {
        progress_->Restart(verifying ? "verify: " : "hash: ");
    }
}

void ConsoleWindow::EndProgressLine() {
    if (progress_ != nullptr) {
        progress_->Finish();
    }
}

}  // namespace varnel
