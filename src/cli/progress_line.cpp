/*
 * Draws one progress line that is rewritten in place. Update records the byte counts and calls
 * Show at most once a second. Show writes a carriage return, the label and FormatProgressLine's
 * text. Finish draws any state not yet shown, then ends the line. Restart resets the clock and the
 * counts for a second pass. Elapsed time comes only from the injected clock.
 */
#include "cli/progress_line.h"

#include <algorithm>
#include <limits>

#include "engine/errors.h"
#include "engine/format.h"
#include "engine/job/remaining_time.h"

namespace varnel {

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

}  // namespace

std::string FormatProgressLine(std::int64_t bytesDone, std::int64_t bytesTotal,
                               std::chrono::duration<double> elapsed) {
    // Truncated, not rounded: 999 of 1000 bytes shows 99%. A zero total shows 0% rather than
    // dividing by zero.
    const std::int64_t percent =
        bytesTotal > 0 ? static_cast<std::int64_t>(static_cast<double>(bytesDone) * 100.0 /
                                                   static_cast<double>(bytesTotal))
                       : 0;
    std::string line =
        Format("%3lld%%  %lld of %lld bytes", static_cast<long long>(percent),
               static_cast<long long>(bytesDone), static_cast<long long>(bytesTotal));
    const double seconds = elapsed.count();
    if (bytesDone <= 0 || seconds <= 0.0) {
        return line;
    }
    const double bytesPerSecond = static_cast<double>(bytesDone) / seconds;
    // The time left is the bytes left at the average rate: 512 MiB left at 256 MiB/s gives 2
    // seconds. It drops to zero when done exceeds total.
    const double remaining =
        std::max<double>(0.0, static_cast<double>(bytesTotal - bytesDone) / bytesPerSecond);
    // Capped at the int32 maximum before the cast, so a tiny rate cannot overflow the conversion.
    const double clamped = std::min<double>(remaining, std::numeric_limits<std::int32_t>::max());
    line += Format("  %.1f MiB/s  剩余时间: ", bytesPerSecond / kMiB);
    line += FormatMinutesSeconds(static_cast<std::int32_t>(clamped));
    return line;
}

ProgressLine::ProgressLine(std::ostream& out, Clock clock)
    : out_(out), clock_(std::move(clock)), start_(clock_()), lastShown_(start_) {}

ProgressLine::~ProgressLine() {
    Finish();
}

void ProgressLine::Update(std::int64_t bytesDone, std::int64_t bytesTotal) {
    bytesDone_ = bytesDone;
    bytesTotal_ = bytesTotal;
    // Marks a state that was told but not drawn, so Finish can draw it before the newline.
    pending_ = true;
    const auto now = clock_();
    if (now - lastShown_ >= std::chrono::seconds(1)) {
        Show(now);
    }
}

void ProgressLine::Finish() {
    // With no line on the terminal, a second Finish (the destructor after an explicit call) adds
    // no extra newline.
    if (!shown_) {
        return;
    }
    if (pending_) {
        Show(clock_());
    }
    out_ << '\n' << std::flush;
    shown_ = false;
}

void ProgressLine::Restart(std::string label) {
    Finish();
    label_ = std::move(label);
    start_ = clock_();
    lastShown_ = start_;
    pending_ = false;
    // bytesTotal_ is kept, because the second pass covers the same range.
    bytesDone_ = 0;
    lastLength_ = 0;
}

void ProgressLine::Show(std::chrono::steady_clock::time_point now) {
    lastShown_ = now;
    const std::string line = label_ + FormatProgressLine(bytesDone_, bytesTotal_, now - start_);
    // Blanks over what is left of a longer previous line (counted in bytes, which is never
    // fewer than the columns it took).
    const std::size_t padding = lastLength_ > line.size() ? lastLength_ - line.size() : 0;
    out_ << '\r' << line << std::string(padding, ' ') << std::flush;
    lastLength_ = line.size();
    shown_ = true;
    pending_ = false;
}

}  // namespace varnel
