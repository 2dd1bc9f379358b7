// The console as the window of an imaging job: the inputs come from the command line, the
// boxes become lines on the console, Ctrl+C is the Stop button, and the gauge drives the
// progress line.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "engine/job/gauge.h"
#include "engine/job/window_services.h"

namespace varnel {

class ProgressLine;

class ConsoleWindow : public WindowServices {
  public:
    // force answers the overwrite question with Yes, fit allows an image to be fitted to a
    // smaller target; progress may be null (no progress line).
    ConsoleWindow(JobInputs inputs, bool force, bool fit, std::ostream& err,
                  ProgressLine* progress);

    JobInputs ReadJobInputs() override { return inputs_; }
    void DisableControls() override {}
    void EnableControls() override {}
    // A stop signal (Ctrl+C, SIGTERM, SIGHUP, SIGPIPE) is the Stop request: seen at the top of the
    // next chunk, even when it arrived before the copy began.
    void ProcessMessages() override { NoteStopSignal(); }
    // The completion text is kept for the command to print on stdout once it knows how the job
    // ended; every other text is a warning and goes to stderr at once.
    void ShowMessage(const std::string& text) override;
    // Kept for the command's result on standard output (see Completion()).
    void ShowCompletion(const std::string& text) override;
    // Yes with --force; otherwise No, saying on stderr that `target` needs --force.
    bool AskToOverwrite(const std::string& target, const std::string& question) override;
    // Yes with --force: the job asks nothing else.
    bool AskYesNo(const std::string& text) override;
    // Prints the finding to stderr; yes with --fit, otherwise prints the refusal and says No.
    bool AcceptFit(const std::string& finding) override;
    TGauge& Gauge() override { return gauge_; }
    bool& StopRequested() override {
        NoteStopSignal();
        return stopRequested_;
    }
    bool& PauseRequested() override { return pauseRequested_; }
    void CopyProgress(std::int64_t bytesDone, std::int64_t bytesTotal) override;
    // The progress line starts again for the read-back, saying which pass it shows.
    void SecondPassStarted(bool verifying) override;
    // Goes to stderr before the copy.
    void ShowFinding(const std::string& text, std::int32_t sectorSize) override;

    // The completion text the job showed, if it showed one.
    const std::optional<std::string>& Completion() const { return completion_; }

  private:
    void NoteStopSignal();
    void EndProgressLine();

    JobInputs inputs_;
    bool force_;
    bool fit_;
    std::ostream& err_;
    ProgressLine* progress_;
    TGauge gauge_;
    bool stopRequested_ = false;
    bool pauseRequested_ = false;
    std::optional<std::string> completion_;
};

}  // namespace varnel
