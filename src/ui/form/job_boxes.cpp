/*
 * Builds the texts of the boxes a window shows around a copy, from the engine's map progress and
 * the job outcome; these functions only format and touch no files. EndingText splices the timing
 * details into the engine's text after its first line. It then appends the hash, the hint about
 * the kept map and the notes, in that order.
 */
#include "ui/form/job_boxes.h"

#include <algorithm>
#include <chrono>

#include "engine/format.h"

namespace varnel {

namespace {

// Seconds as hours, minutes and seconds: "0:05:23".
std::string DurationText(long long seconds) {
    // Example: 323 seconds gives 0 hours, 323/60 = 5 minutes taken mod 60, and 323 mod 60 = 23
    // seconds, so "0:05:23". Hours are not wrapped.
    return Format("%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// The target and the bytes written (a stopped copy's text says both already), the time taken
// and the average rate.
std::string DetailLines(const JobOutcome& outcome, const std::string& target) {
    const std::chrono::duration<double> elapsed = outcome.ended - outcome.started;
    // An ended time earlier than the start counts as zero seconds.
    const double seconds = std::max(elapsed.count(), 0.0);
    const std::int64_t written = outcome.copy.bytesWritten;
    std::string text = outcome.copy.stopped
                           ? "\nTime taken: "
                           : Format("\nTarget: %s\nWritten: %lld bytes (%s) in ", target.c_str(),
                                    static_cast<long long>(written), SizeText(written).c_str());
    text += DurationText(static_cast<long long>(seconds));
    // The test uses the unrounded seconds. For example, 1000 bytes in 0.5 s shows 0:00:00 with an
    // average of 2000 bytes a second; only a zero duration leaves the rate out.
    if (seconds > 0) {
        text += Format(
            ", %s/s on average",
            SizeText(static_cast<std::int64_t>(static_cast<double>(written) / seconds)).c_str());
    }
    return text + ".";
}

}  // namespace

std::string ResumeQuestion(const MapProgress& progress) {
    // With nothing pending and some sectors unreadable, the earlier copy ran to its end, so the
    // question offers only the reread.
    if (progress.pendingSectors == 0 && progress.unreadableSectors > 0) {
        return Format(
            "上次的复制已完成, 仍有 %lld 个扇区无法读取。是: 只重读这些扇区; 否: 重新开始",
            static_cast<long long>(progress.unreadableSectors));
    }
    std::string question =
        Format("上次的复制在 %d%% 处停止 (源字节 %lld)。是: 继续上次的复制; 否: 重新开始",
               progress.percent, static_cast<long long>(progress.sourceByte));
    if (progress.unreadableSectors > 0) {
        question += Format("\n继续时, 上次无法读取的 %lld 个扇区也将重读。",
                           static_cast<long long>(progress.unreadableSectors));
    }
    return question;
}

std::string ForeignMapText(const MapProgress& progress) {
    return progress.reason +
           Format(
               "\nThe map \"%s\" was left as it is and nothing was written: choose another "
               "image file, or delete the map to copy into this one anew.",
               progress.mapPath.c_str());
}

std::string EndingText(const std::string& engineText, const JobOutcome& outcome,
                       const std::string& target, const EndingNotes& notes) {
    // Without a newline, lineEnd is npos: substr keeps the whole text, and nothing follows the
    // details.
    const std::size_t lineEnd = engineText.find('\n');
    std::string text = engineText.substr(0, lineEnd) + DetailLines(outcome, target);
    if (lineEnd != std::string::npos) {
        text += engineText.substr(lineEnd);
    }
    // A hash that was asked for but that the copy did not produce is left out without a word.
    if (notes.withHash && !outcome.copy.sha256.empty()) {
        text += "\nSHA-256: " + outcome.copy.sha256;
    }
    if (!notes.keptMap.empty()) {
        text += Format(outcome.copy.stopped
                           ? "\nThe map \"%s\" beside the image records how far the copy came: "
                             "Start with the same source and image goes on from there."
                           : "\nThe map \"%s\" beside the image is kept: Start with the same "
                             "source and image reads the unreadable sectors again.",
                       notes.keptMap.c_str());
    }
    for (const std::string& note : notes.notes) {
        text += "\n" + note;
    }
    return text;
}

}  // namespace varnel
