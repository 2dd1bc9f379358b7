/*
 * Turns the argument list of varnel-image into an ImageCommand in a single pass. Flags set fields
 * directly. Options that take a value go through ValueOptionOf, which tells which option it is and
 * whether the value came attached after '='. Each value is then checked by a small parser that
 * yields an empty optional on bad text. The first error returns at once as a UsageError command
 * carrying one sentence. After the pass, --list forbids operands; otherwise the first two operands
 * become SOURCE and TARGET and any further ones extra targets.
 */
#include "cli/command_line.h"

#include <optional>

#include "engine/copy/sector_layout.h"
#include "engine/errors.h"
#include "engine/format.h"
#include "engine/job/start_text.h"

namespace varnel {

namespace {

// The source sector sizes as a sentence lists them: "512, 518, 520 or 522".
std::string SectorSizeList() {
    // The separator before each entry is none before the first, " or " before the last, and ", "
    // otherwise; with a single size the list is just that number.
    std::string list;
    for (std::size_t i = 0; i < kSourceSectorSizes.size(); ++i) {
        list += i == 0 ? "" : i + 1 == kSourceSectorSizes.size() ? " or " : ", ";
        list += std::to_string(kSourceSectorSizes[i]);
    }
    return list;
}

// Only action and error are set; every other field keeps its default.
ImageCommand Usage(std::string error) {
    ImageCommand command;
    command.action = ImageCommand::Action::UsageError;
    command.error = std::move(error);
    return command;
}

// The options that take a value; None marks an argument that names none of them.
enum class ValueOption { None, SectorSize, Offset, Retries, Map, Layout, Report, Level };

// The option with a value that `arg` names ("-s", "--sector-size", "--sector-size=520", ...),
// and the value when it comes in the same argument.
struct NamedValueOption {
    ValueOption option = ValueOption::None;
    std::optional<std::string> value;
};

// Spellings are tried in order. An exact short or long name leaves the value empty, meaning it is
// the next argument. A "--name=" prefix yields the rest as the value, which may be empty: "--map="
// gives "", and the map and report checks reject that. Empty short names are skipped, so they
// never match.
NamedValueOption ValueOptionOf(const std::string& arg) {
    struct Spelling {
        ValueOption option;
        const char* shortName;
        std::string longName;
    };
    const Spelling spellings[] = {{ValueOption::SectorSize, "-s", "--sector-size"},
                                  {ValueOption::Offset, "-o", "--offset"},
                                  {ValueOption::Retries, "-r", "--retries"},
                                  {ValueOption::Map, "-m", "--map"},
                                  {ValueOption::Layout, "", "--layout"},
                                  {ValueOption::Report, "", "--report"},
                                  {ValueOption::Level, "", "--level"}};
    for (const Spelling& spelling : spellings) {
        if ((*spelling.shortName != '\0' && arg == spelling.shortName) ||
            arg == spelling.longName) {
            return {spelling.option, std::nullopt};
        }
        // Only long names take an attached value; "-s=520" matches nothing and is reported as an
        // unknown option.
        const std::string prefix = spelling.longName + "=";
        if (arg.compare(0, prefix.size(), prefix) == 0) {
            return {spelling.option, arg.substr(prefix.size())};
        }
    }
    return {};
}

// Only the exact decimal text of a listed size is accepted, so "0520" or "520 " is rejected.
std::optional<std::int32_t> SectorSizeOf(const std::string& text) {
    for (const std::int32_t size : kSourceSectorSizes) {
        if (text == std::to_string(size)) {
            return size;
        }
    }
    return std::nullopt;
}

// A count of reads per sector: a whole number from 1 to kMostReadAttempts.
constexpr int kMostReadAttempts = 100;

// Digits only and at most three of them, checked before stoi so it cannot throw; "007" gives 7,
// while "0" and "101" fail the range check.
std::optional<int> ReadAttempts(const std::string& text) {
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int attempts = std::stoi(text);
    if (attempts < 1 || attempts > kMostReadAttempts) {
        return std::nullopt;
    }
    return attempts;
}

// A compression level: a whole number from 1; which ones a format takes, the copy checks.
std::optional<int> Level(const std::string& text) {
    // At most two digits, so 1 to 99 pass here; "25" is accepted even though no format takes it.
    if (text.empty() || text.size() > 2 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int level = std::stoi(text);
    return level >= 1 ? std::optional<int>(level) : std::nullopt;
}

// The start offset must be a number the start field accepts, and not negative.
std::optional<std::string> StartTextError(const std::string& text) {
    // An EConvertError from the conversion or from the check becomes the usage error text; no
    // exception means the offset is accepted.
    try {
        CheckStartOffset(StrToInt64(text));
    } catch (const EConvertError& error) {
        return error.Message();
    }
    return std::nullopt;
}

}  // namespace

ImageCommand ParseImageCommand(const std::vector<std::string>& args) {
    ImageCommand command;
    std::vector<std::string> operands;
    bool list = false;
    bool optionsEnded = false;

    // Options and operands may come in any order; i also steps past a value given as a separate
    // argument.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Empty arguments, "-" alone and everything after "--" are operands, so "-" can name a
        // TARGET.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            command.action = ImageCommand::Action::Help;
            return command;
        } else if (arg == "--version") {
            command.action = ImageCommand::Action::Version;
            return command;
        } else if (arg == "--list") {
            // Only remembered here; whether operands came with it is checked after the pass.
            list = true;
        } else if (arg == "-f" || arg == "--force") {
            command.force = true;
        } else if (arg == "-q" || arg == "--quiet") {
            command.quiet = true;
        } else if (arg == "--no-sparse") {
            command.sparse = false;
        } else if (arg == "--verify") {
            command.verify = true;
        } else if (arg == "--hash") {
            command.hash = true;
        } else if (arg == "--fit") {
            command.fit = true;
        } else if (arg == "--pass-through") {
            command.passThrough = true;
        } else {
            NamedValueOption named = ValueOptionOf(arg);
            if (named.option == ValueOption::None) {
                return Usage(Format("Unknown option \"%s\".", arg.c_str()));
            }
            // A separate value is taken as the next argument even when it starts with '-': "-m -q"
            // names a map file "-q".
            if (!named.value) {
                if (i + 1 == args.size()) {
                    return Usage(Format("The option \"%s\" needs a value.", arg.c_str()));
                }
                named.value = args[++i];
            }
            // A repeated option overwrites the earlier value, so the last one given wins.
            const std::string& value = *named.value;
            if (named.option == ValueOption::SectorSize) {
                // "auto" becomes kSectorSizeAuto. sectorSizeNamed records that -s was given at
                // all, which the 512 default alone cannot show.
                const std::optional<std::int32_t> size =
                    value == "auto" ? kSectorSizeAuto : SectorSizeOf(value);
                if (!size) {
                    return Usage(Format("'%s' is not a sector size: use %s, or auto.",
                                        value.c_str(), SectorSizeList().c_str()));
                }
                command.sectorSize = *size;
                command.sectorSizeNamed = true;
            } else if (named.option == ValueOption::Offset) {
                if (const std::optional<std::string> error = StartTextError(value)) {
                    return Usage(*error);
                }
                // The text is kept as given, not the parsed number.
                command.startText = value;
            } else if (named.option == ValueOption::Retries) {
                const std::optional<int> attempts = ReadAttempts(value);
                if (!attempts) {
                    return Usage(Format("'%s' is not a number of reads: use 1 to %d.",
                                        value.c_str(), kMostReadAttempts));
                }
                command.readAttempts = *attempts;
            } else if (named.option == ValueOption::Level) {
                const std::optional<int> level = Level(value);
                if (!level) {
                    return Usage(
                        Format("'%s' is not a compression level: use 1 to 22 for a .zst "
                               "target, 1 to 9 for a .gz target.",
                               value.c_str()));
                }
                command.level = *level;
            } else if (named.option == ValueOption::Layout) {
                // Compared case-sensitively, so "First" is rejected.
                if (value != "first" && value != "last") {
                    return Usage(Format("'%s' is not a layout: use first or last.", value.c_str()));
                }
                command.dataInSector = value == "last" ? SectorData::Last : SectorData::First;
            } else if (named.option == ValueOption::Report) {
                if (value.empty()) {
                    return Usage("The report needs a file name.");
                }
                command.reportPath = value;
            } else {
                if (value.empty()) {
                    return Usage("The map needs a file name.");
                }
                command.mapPath = value;
            }
        }
    }

    // Giving operands with --list is an error; other options given with it are parsed but have no
    // effect.
    if (list) {
        if (!operands.empty()) {
            return Usage("--list takes no SOURCE or TARGET.");
        }
        command.action = ImageCommand::Action::List;
        return command;
    }
    // With no operands both are named as missing; with one, only TARGET.
    if (operands.size() < 2) {
        return Usage(operands.empty() ? "SOURCE and TARGET are missing." : "TARGET is missing.");
    }
    command.action = ImageCommand::Action::Copy;
    command.source = operands[0];
    command.target = operands[1];
    // Operands past the second go to moreTargets in order: "a b c d" gives source a, target b and
    // more targets c, d.
    command.moreTargets.assign(operands.begin() + 2, operands.end());
    return command;
}

// The sector sizes are spliced in from SectorSizeList, so the help lists exactly the sizes the
// parser accepts.
std::string ImageCommandUsage() {
    return "Usage: varnel-image [-s|--sector-size N|auto] [--layout first|last]\n"
           "                    [-o|--offset START] [-r|--retries N] [-m|--map FILE]\n"
           "                    [--no-sparse] [--verify] [--hash] [--level N] [--pass-through]\n"
           "                    [-f|--force] [--fit] [-q|--quiet] [--report FILE]\n"
           "                    SOURCE TARGET...\n"
           "       varnel-image --list\n"
           "       varnel-image --help | --version\n"
           "\n"
           "Copies SOURCE from byte START to its end into TARGET, every source sector of N bytes\n"
           "(" +
           SectorSizeList() +
           "; default 512, or a disk's own) cut to 512 bytes; -s auto finds N from SOURCE.\n"
           "SOURCE and TARGET: PhysicalDriveN, \\\\.\\PhysicalDriveN, X:, \\\\.\\X: or a file.\n"
           "A file TARGET is created anew; a disk, volume or character device TARGET is written\n"
           "only with --force. TARGET - streams the image to stdout (messages go to stderr).\n"
           "A SOURCE file compressed with zstd, gzip, xz or bzip2, a .zip holding the image or a\n"
           "fixed .vhd is read as the image inside. A TARGET file named *.zst or *.gz is written\n"
           "compressed, one named *.vhd as a fixed virtual hard disk.\n"
           "START is in bytes: decimal, or hexadecimal after $, x or 0x.\n"
           "Several TARGETs are written at once from one read of SOURCE (not with -m or\n"
           "--report).\n"
           "      --layout L     where a sector's 512 bytes of data lie: first (default), or\n"
           "                     last, after a header\n"
           "  -r, --retries N    read each sector of a bad area up to N times (default 1)\n"
           "  -m, --map FILE     record the copy's progress in FILE; run the same command\n"
           "                     again to go on where it ended\n"
           "      --no-sparse    write zeros into a new file TARGET instead of leaving holes\n"
           "      --verify       read TARGET back past the system's cache and compare it with\n"
           "                     what was written\n"
           "      --hash         print the SHA-256 of the image written, as sha256sum does\n"
           "                     (of a .zst, .gz or .vhd TARGET: the file's, and the image's\n"
           "                     on a line of its own)\n"
           "      --level N      compression level of a .zst (1 to 22, default 3) or .gz\n"
           "                     (1 to 9, default 6) TARGET\n"
           "      --pass-through read a disk SOURCE with SCSI commands past its driver\n"
           "      --report FILE  write a report of the job to FILE at its end (complete,\n"
           "                     stopped or failed): endpoints, times, bytes, unreadable\n"
           "                     sectors, verify, SHA-256\n"
           "  -f, --force        overwrite a disk or volume TARGET\n"
           "      --fit          write the image to a disk or volume TARGET smaller than itself\n"
           "                     without its end, when that end is unused: the image's\n"
           "                     partitions end before (a GPT's backup moves to the end), or\n"
           "                     it holds only zeros there\n"
           "  -q, --quiet        no progress line\n"
           "      --list         the disks and volumes that can be named as SOURCE or TARGET\n"
           "Exit status: 0 complete, 1 failed, 2 usage error, 130 stopped (Ctrl+C).\n";
}

std::string ImageCommandVersion() {
    return "varnel-image 1.5.0";
}

}  // namespace varnel
