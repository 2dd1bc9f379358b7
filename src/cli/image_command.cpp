#include "cli/image_command.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "cli/command_line.h"
#include "cli/console_window.h"
#include "cli/endpoint_listing.h"
#include "cli/hash_lines.h"
#include "cli/stop_signals.h"
#include "cli/targets_report.h"
#include "engine/endpoints/device_paths.h"
#include "engine/endpoints/endpoint.h"
#include "engine/errors.h"
#include "engine/job/imaging_job.h"

namespace varnel {

namespace {

struct DeviceNames {
    std::string driveStem;
    std::string devicePrefix;
    DeviceNames() { InitDeviceNames(driveStem, devicePrefix); }
};

// A name as the job takes it: a disk name or a bare drive gets the device prefix, a device
// path or a file path stays as it is.
std::string JobPath(const std::string& name, const DeviceNames& names) {
    // The system's names of the standard output stand for "-", so that no message lands in
    // the image.
    if (name == "/dev/stdout" || name == "/dev/fd/1" || name == "/proc/self/fd/1") {
        return kStandardOutputTarget;
    }
    if (IsDiskName(name, names.driveStem)) {
        return DiskNameToPath(name, names.devicePrefix);
    }
    if (IsBareDrive(name)) {
        return BareDriveToPath(name, names.devicePrefix);
    }
    return name;
}

JobInputs ReadInputs(const ImageCommand& command, const DeviceNames& names) {
    JobInputs inputs;
    inputs.SourcePath = JobPath(command.source, names);
    inputs.TargetPath = JobPath(command.target, names);
    for (const std::string& target : command.moreTargets) {
        inputs.MoreTargetPaths.push_back(JobPath(target, names));
    }
    // A file named as the target is made anew; a disk, a volume, a pipe or the standard output
    // named there is what it is.
    inputs.TargetIsFile = true;
    inputs.SourceFieldText = command.source;
    inputs.TargetFieldText = command.target;
    inputs.SectorSize = command.sectorSize;
    inputs.SectorSizeNamed = command.sectorSizeNamed;
    inputs.PassThrough = command.passThrough;
    inputs.StartText = command.startText;
    inputs.DataInSector = command.dataInSector;
    inputs.ReadAttempts = command.readAttempts;
    inputs.MapPath = command.mapPath;
    inputs.SparseFile = command.sparse;
    inputs.Verify = command.verify;
    inputs.Hash = command.hash;
    inputs.ReportPath = command.reportPath;
    inputs.CompressionLevel = command.level;
    return inputs;
}

int ReportStop(const CopyResult& copy, const JobInputs& inputs, std::ostream& err) {
    err << StoppedMessage(copy, inputs.TargetPath) << '\n';
    return kExitStopped;
}

int RunCopy(const ImageCommand& command, std::ostream& out, std::ostream& err,
            const ConsoleEnvironment& environment) {
    const DeviceNames names;
    const JobInputs inputs = ReadInputs(command, names);
    // With the image on the standard output, every message goes to stderr.
    std::vector<std::string> targets{inputs.TargetPath};
    targets.insert(targets.end(), inputs.MoreTargetPaths.begin(), inputs.MoreTargetPaths.end());
    const bool toStandardOutput =
        std::find(targets.begin(), targets.end(), kStandardOutputTarget) != targets.end();
    std::ostream& results = toStandardOutput ? err : out;

    const ScopedStopSignals signals;
    std::optional<ProgressLine> progress;
    if (environment.errIsTerminal && !command.quiet) {
        progress.emplace(err, environment.clock);
    }
    ConsoleWindow window(inputs, command.force, command.fit, err, progress ? &*progress : nullptr);

    // An error of the job leaves through here: the progress line ends as it goes, and
    // RunImageCommand prints the error on a line of its own. An open or a write that a stop
    // signal broke off (a pipe without a reader, or whose reader stopped reading) is a stop.
    JobOutcome outcome;
    try {
        outcome = RunImagingJob(window);
    } catch (const Exception& error) {
        if (!ScopedStopSignals::StopSignalled()) {
            throw;
        }
        if (progress) {
            progress->Finish();
        }
        err << error.Message() << '\n';
        return kExitStopped;
    }
    if (progress) {
        progress->Finish();
    }

    if (outcome.kind != JobOutcome::Kind::Copied) {
        return kExitFailed;  // declined (the refusal is printed), or nothing was copied
    }
    if (!outcome.reportError.empty()) {
        err << outcome.reportError << '\n';
    }
    if (!outcome.targets.empty()) {
        std::vector<std::string> given{command.target};
        given.insert(given.end(), command.moreTargets.begin(), command.moreTargets.end());
        return ReportTargets(outcome, window.Completion(), given, results, err);
    }
    if (outcome.copy.stopped) {
        return ReportStop(outcome.copy, inputs, err);
    }
    results << window.Completion().value_or(CompletionMessage(outcome.copy)) << '\n';
    if (outcome.copy.verifyStopped || outcome.copy.hashStopped) {
        return kExitStopped;  // the copy is complete, but what was asked after it is not done
    }
    results << HashLines(outcome.copy, command.target);
    return outcome.reportError.empty() ? kExitComplete : kExitFailed;
}

int UsageError(const std::string& error, std::ostream& err) {
    err << "varnel-image: " << error << '\n' << ImageCommandUsage();
    return kExitUsage;
}

}  // namespace

int RunImageCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    const ConsoleEnvironment& environment) {
    const ImageCommand command = ParseImageCommand(args);
    try {
        switch (command.action) {
            case ImageCommand::Action::Help:
                out << ImageCommandUsage();
                return kExitComplete;
            case ImageCommand::Action::Version:
                out << ImageCommandVersion() << '\n';
                return kExitComplete;
            case ImageCommand::Action::List:
                if (ListEndpoints(out) == 0) {
                    err << "No disk or volume was found that can be opened.\n";
                }
                return kExitComplete;
            case ImageCommand::Action::Copy:
                return RunCopy(command, out, err, environment);
            case ImageCommand::Action::UsageError:
                break;
        }
    } catch (const std::exception& error) {
        err << error.what() << '\n';  // an Exception's what() is its Message()
        return kExitFailed;
    }
    return UsageError(command.error, err);
}

}  // namespace varnel
