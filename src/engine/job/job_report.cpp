/*
 * Builds the plain-text report of one job from its plan, the map the copy left behind and its
 * result, and writes the report and hash files. JobReportText puts one label and value on each
 * line through Line, taking the endpoint details, the result, the unreadable runs and the verify
 * and hash wording from the helpers above it. Every sector figure that names a place in the source
 * is turned into source bytes through the plan's layout. CheckReportIsApart refuses a report path
 * that names the plan's source or target, and WriteTextFile creates the file anew with the given
 * text, raising EWriteError on any failure.
 */
#include "engine/job/job_report.h"

#include <ctime>

#include "engine/copy/copy_plan.h"
#include "engine/copy/copy_result.h"
#include "engine/endpoints/file_stream.h"
#include "engine/errors.h"
#include "engine/format.h"
#include "engine/job/device_question.h"
#include "engine/job/file_apart.h"
#include "platform/device_facts.h"

namespace varnel {

namespace {

// Labels and values in two columns.
std::string Line(const char* label, const std::string& value) {
    std::string line = label;
    // Pads the label with spaces to 22 characters, so every value starts in the same column:
    // "Result:" (7 characters) gets 15 spaces. A label longer than 22 characters would be cut, but
    // the longest one used here, "Written by this run:", has 20.
    line.resize(22, ' ');
    return line + value + "\n";
}

// ImageFile, NewImageFile and any kind not listed are all shown as "image file".
const char* KindText(EndpointKind kind) {
    switch (kind) {
        case EndpointKind::Disk:
            return "disk";
        case EndpointKind::Volume:
            return "volume";
        case EndpointKind::CharacterDevice:
            return "character device";
        case EndpointKind::Pipe:
            return "pipe";
        case EndpointKind::StandardOutput:
            return "standard output";
        case EndpointKind::ImageFile:
        case EndpointKind::NewImageFile:
        default:
            return "image file";
    }
}

// An endpoint and what tells it apart: a disk's or volume's system name, model, serial and
// size, a file's size where `withFileSize` (a target file's says only what it held before).
std::string EndpointLines(const char* label, const Endpoint& endpoint, bool withFileSize) {
    std::string text = Line(label, endpoint.FullName() + " (" + KindText(endpoint.kind) + ")");
    if (endpoint.IsDevice()) {
        win::DeviceFacts facts;
        // Uses the facts the endpoint already carries; without them the system is asked by the
        // endpoint's open path.
        if (endpoint.facts) {
            facts = *endpoint.facts;
        } else if (!win::GetDeviceFacts(endpoint.openPath, "", &facts)) {
            // A failed lookup is reset to empty facts, so none of the Device, Model or Serial
            // lines are written.
            facts = {};
        }
        if (!facts.systemName.empty()) {
            text += Line("  Device:", facts.systemName);
        }
        if (!facts.model.empty()) {
            text += Line("  Model:", facts.model);
        }
        if (!facts.serial.empty()) {
            text += Line("  Serial number:", facts.serial);
        }
    }
    // A device's size is always shown. A file's size is shown only when asked for (the source
    // passes true, the target false), and never for a stream or a character device.
    if (endpoint.IsDevice() ||
        (withFileSize && !endpoint.IsStream() && endpoint.kind != EndpointKind::CharacterDevice)) {
        text += Line("  Size:", DeviceSizeText(endpoint.size, "bytes"));
    }
    return text;
}

std::string TimeText(std::chrono::system_clock::time_point when) {
    const std::time_t time = std::chrono::system_clock::to_time_t(when);
    char text[32] = {};
    // When localtime gives null, the buffer stays zeroed and the time is written as an empty
    // string. The 32 bytes hold the 19 characters of "YYYY-MM-DD HH:MM:SS" and its terminator.
    if (const std::tm* local = std::localtime(&time)) {
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local);
    }
    return text;
}

std::string ResultText(const JobReport& report) {
    if (report.result == nullptr) {
        return "failed: " + report.failure;
    }
    if (report.result->stopped) {
        return Format("stopped at source byte %lld",
                      static_cast<long long>(report.result->sourcePosition));
    }
    return "complete";
}

std::string SectorsText(std::int64_t count) {
    // Singular only for exactly one: 1 gives "1 sector", 0 or 3 give "0 sectors" and "3 sectors".
    return Format("%lld sector%s", static_cast<long long>(count), count == 1 ? "" : "s");
}

// The count of unreadable sectors, then one line per run of them in source bytes.
std::string UnreadableLines(const JobReport& report) {
    const SectorLayout& layout = report.plan.layout;
    std::string text =
        Line("Unreadable sectors:", std::to_string(report.map.Count(SectorState::Unreadable)) +
                                        " (written to the image as zeros)");
    report.map.ForEachRun([&](const SectorRun& run) {
        if (run.state == SectorState::Unreadable) {
            // The run's last byte is one before the source position of the sector after the run.
            // The range therefore covers each sector's whole source bytes, including any the image
            // leaves out: a 2-sector run from sector s spans SourcePosition(s) to
            // SourcePosition(s+2)-1.
            text += Format("  source bytes %lld to %lld (%s)\n",
                           static_cast<long long>(layout.SourcePosition(run.first)),
                           static_cast<long long>(layout.SourcePosition(run.first + run.count) - 1),
                           SectorsText(run.count).c_str());
        }
    });
    return text;
}

std::string VerifyText(const JobReport& report) {
    if (!report.plan.options.verify) {
        return "not asked for";
    }
    // Checked before the null result, because a failed verify is a job failure with no result and
    // would otherwise read "not done".
    if (report.verifyFailed) {
        return "failed: the image does not read back as written";
    }
    if (report.result == nullptr || report.result->stopped) {
        return "not done";
    }
    if (report.result->verifyStopped) {
        return Format("stopped at target byte %lld: not verified",
                      static_cast<long long>(report.result->readBackStoppedAt));
    }
    return report.result->verified ? "passed: the image reads back as written" : "not done";
}

std::string HashText(const JobReport& report) {
    if (!report.plan.options.hash) {
        return "not asked for";
    }
    // An empty digest means the copy never computed one.
    if (report.result == nullptr || report.result->sha256.empty()) {
        return "not computed: the image is not complete";
    }
    return report.result->sha256;
}

}  // namespace

std::string JobReportText(const JobReport& report) {
    const CopyPlan& plan = report.plan;
    const SectorLayout& layout = plan.layout;
    // Sectors here are image sectors, so the bytes copied are this count times kImageSector.
    // Pending counts both the sectors never tried and those not yet scraped.
    const std::int64_t copied = report.map.Count(SectorState::Copied);
    const std::int64_t pending =
        report.map.Count(SectorState::NotTried) + report.map.Count(SectorState::NotScraped);
    std::string text = "Varnel disk image report\n\n";
    text += Line("Result:", ResultText(report));
    text += EndpointLines("Source:", plan.source, true);
    text += EndpointLines("Target:", plan.target, false);
    // A dataOffset of 0 means the image keeps the first 512 bytes of each source sector; any other
    // offset means the last 512, as with 520-byte sectors whose data sits at their end.
    text +=
        Line("Source sector size:", Format("%d bytes, of which the image holds the %s 512 of each",
                                           static_cast<int>(layout.sectorSize),
                                           layout.dataOffset == 0 ? "first" : "last"));
    text += Line("Start:", Format("source byte %lld", static_cast<long long>(layout.startOffset)));
    text += Line("Started:", TimeText(report.started));
    text += Line("Ended:", TimeText(report.ended));
    text += Line("Image size:", DeviceSizeText(layout.ImageBytes(), "bytes"));
    text += Line("Bytes copied:", Format("%lld (%s)", static_cast<long long>(copied * kImageSector),
                                         SectorsText(copied).c_str()));
    // A failed job has no result, so the report leaves out what this run wrote.
    if (report.result != nullptr) {
        text += Line("Written by this run:",
                     Format("%lld bytes", static_cast<long long>(report.result->bytesWritten)));
    }
    if (pending > 0) {
        text += Line("Not copied yet:", SectorsText(pending));
    }
    text += UnreadableLines(report);
    // Source bytes past the last whole sector are not part of the image and are named here so the
    // report accounts for them.
    if (layout.tailBytes > 0) {
        text += Line("Left out:", Format("the last %d bytes of the source, less than a sector",
                                         static_cast<int>(layout.tailBytes)));
    }
    text += Line("Verify:", VerifyText(report));
    text += Line("SHA-256:", HashText(report));
    return text;
}

void CheckReportIsApart(const std::string& path, const CopyPlan& plan) {
    // EndpointAt gives the source or target that the path names, and EndpointWord gives the word
    // for that role in the message.
    if (const Endpoint* endpoint = EndpointAt(path, plan)) {
        throw EWriteError(Format("The report \"%s\" is the %s; give the report a name of its own.",
                                 win::GetFullPathNameA(path).c_str(),
                                 EndpointWord(*endpoint, plan)));
    }
}

std::string HashFileLine(const std::string& sha256, const std::string& imagePath) {
    // Looks for both kinds of separator, so "C:\img\disk.img" gives "disk.img". A path with no
    // separator is used whole.
    const std::size_t slash = imagePath.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? imagePath : imagePath.substr(slash + 1);
    return sha256 + "  " + name + "\n";
}

void WriteTextFile(const std::string& path, const std::string& text) {
    win::DWORD error = win::ERROR_SUCCESS;
    try {
        // The write error is only recorded inside the block, so the stream has closed by the time
        // EWriteError is raised below.
        TFileStream file(path, fmCreate);
        const auto length = static_cast<std::int32_t>(text.size());
        if (file.Write(text.data(), length) != length || !file.Flush()) {
            error = file.LastError();
        }
    } catch (const EFCreateError& failure) {
        // A file that cannot be created raises EWriteError with the creation error's own message.
        throw EWriteError(failure.Message());
    }
    if (error != win::ERROR_SUCCESS) {
        throw EWriteError(Format("Cannot write file \"%s\". %s",
                                 win::GetFullPathNameA(path).c_str(),
                                 SystemErrorText(error).c_str()));
    }
}

}  // namespace varnel
