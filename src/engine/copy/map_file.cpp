/*
 * Turns a copy's rescue map into plain text and back, and reads, sizes and replaces the map file
 * on disk. FormatMapFile writes the heading, the header lines from Headers in a fixed order, then
 * one line per run. ParseMapFile walks the same Headers list in that order and checks each header
 * against the current copy. It then passes the run lines to ParseRun, which requires them to tile
 * the sectors with no gap or overlap. StartingMap chains ReadMapFile, capped by LargestMapFile,
 * with ParseMapFile and reopens unreadable runs, while WriteMapFile replaces the file through a
 * temporary file in the same folder and a rename.
 */
#include "engine/copy/map_file.h"

#include <sstream>
#include <vector>

#include "engine/endpoints/file_stream.h"
#include "engine/errors.h"
#include "engine/format.h"
#include "platform/temporary_file.h"

namespace varnel {

namespace {

// Written verbatim at the top of every map; each of its lines begins with '#', so ParseMapFile
// skips them as comments.
constexpr const char* kHeading =
    "# Varnel copy map. Runs of source bytes: first byte, length, state\n"
    "# (+ copied, - unreadable and written as zeros, * to be read sector by sector, ? not tried)\n";
// The longest line of a run, with room for numbers beyond 12 hexadecimal digits.
constexpr std::int64_t kLongestRunLine = 48;

// The five state characters a run line may carry; ParseRun casts the character straight to
// SectorState, so only these may reach the map.
bool KnownState(char c) {
    return c == '+' || c == '~' || c == '-' || c == '*' || c == '?';
}

// `line` is counted by ParseMapFile over every line, blank and comment lines included, so it
// matches the line a text editor shows.
[[noreturn]] void RaiseMalformed(const std::string& mapPath, int line) {
    throw EMapError(Format("The map \"%s\" cannot be used: line %d is not a line of a map.",
                           win::GetFullPathNameA(mapPath).c_str(), line));
}

// Used for every header mismatch except target-file; `mapValue` is what the map says (unescaped
// for paths) and `value` is what the current copy has.
[[noreturn]] void RaiseForeign(const std::string& mapPath, const char* what,
                               const std::string& mapValue, const std::string& value) {
    throw EMapError(Format("The map \"%s\" belongs to another copy: its %s is %s, not %s.",
                           win::GetFullPathNameA(mapPath).c_str(), what, mapValue.c_str(),
                           value.c_str()));
}

[[noreturn]] void RaiseNewTarget(const std::string& mapPath, const std::string& target) {
    throw EMapError(
        Format("The map \"%s\" belongs to another copy: its target \"%s\" was made "
               "anew since. Delete the map to start the copy anew.",
               win::GetFullPathNameA(mapPath).c_str(), target.c_str()));
}

// A path as the map writes it: "%" and the control characters as "%" and two hex digits.
std::string Escaped(const std::string& path) {
    std::string text;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        // Example: a tab (0x09) becomes "%09" and "%" becomes "%25"; spaces are kept as they are,
        // which parsing allows because a header's value is everything after the first space.
        if (byte < 0x20 || byte == 0x7F || c == '%') {
            text += Format("%%%02X", byte);
        } else {
            text += c;
        }
    }
    return text;
}

// The path an escaped text stands for; nothing for a text that no path was written as.
std::optional<std::string> Unescaped(const std::string& text) {
    std::string path;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            path += text[i];
            continue;
        }
        // Exactly two uppercase hex digits must follow each '%', as Escaped writes them; a lone
        // trailing '%' or "%4a" makes the whole text invalid.
        const std::string digits = text.substr(i + 1, 2);
        if (digits.size() != 2 ||
            digits.find_first_not_of("0123456789ABCDEF") != std::string::npos) {
            return std::nullopt;
        }
        path += static_cast<char>(std::stoi(digits, nullptr, 16));
        // Skips the two digits just read; the loop's ++i then moves past them.
        i += 2;
    }
    return path;
}

// Compared as a string with what the map holds, so this format must stay the same between runs or
// every existing map reads as another target.
std::string FileText(const EndpointIdentity& file) {
    if (file.device) {
        return Format("device %llx", static_cast<unsigned long long>(file.number));
    }
    return Format("file %lx %llx", static_cast<unsigned long>(file.volume),
                  static_cast<unsigned long long>(file.number));
}

// Reads a whole number in decimal, or in hexadecimal after "0x"; false for anything else.
bool ParseNumber(const std::string& text, std::int64_t& value) {
    if (text.empty()) {
        return false;
    }
    // "0x" alone (size 2) is not taken as hex: it is parsed in decimal, stops after "0", and fails
    // the length check below.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    std::size_t used = 0;
    try {
        value = std::stoll(hex ? text.substr(2) : text, &used, hex ? 16 : 10);
    } catch (const std::exception&) {
        return false;
    }
    // Rejects trailing characters ("12k" uses 2 of 3) and negative values; text out of range
    // throws inside stoll and yields false.
    return used == text.size() - (hex ? 2 : 0) && value >= 0;
}

// The header lines' keys and what they must say for the copy of `identity`, in their order.
struct Header {
    const char* key;
    std::string value;
    bool path;
};
// Optional lines appear only when set, so a map written with target-file or data-offset fails
// against a copy without them, because the key order no longer matches.
std::vector<Header> Headers(const MapIdentity& identity) {
    std::vector<Header> headers = {{"source", identity.source, true},
                                   {"target", identity.target, true}};
    if (identity.targetFile) {
        headers.push_back({"target-file", FileText(*identity.targetFile), false});
    }
    headers.push_back({"source-size", std::to_string(identity.sourceSize), false});
    headers.push_back({"sector-size", std::to_string(identity.sectorSize), false});
    headers.push_back({"start", std::to_string(identity.startOffset), false});
    if (identity.dataOffset != 0) {
        headers.push_back({"data-offset", std::to_string(identity.dataOffset), false});
    }
    return headers;
}

// Checks a header line (its key and value) against the copy of `identity`.
void CheckHeader(const Header& expected, const std::string& key, const std::string& value,
                 const MapIdentity& identity, const std::string& mapPath, int line) {
    // Keys must come in exactly the order Headers gives; a missing, extra or reordered key is
    // reported as a malformed line.
    if (key != expected.key) {
        RaiseMalformed(mapPath, line);
    }
    // Only path values are unescaped; others are compared as written, so "512" matches a sector
    // size of 512 but "0x200" does not.
    const std::optional<std::string> said = expected.path ? Unescaped(value) : value;
    if (!said) {
        RaiseMalformed(mapPath, line);
    }
    if (*said == expected.value) {
        return;
    }
    if (std::string(expected.key) == "target-file") {
        RaiseNewTarget(mapPath, identity.target);
    }
    RaiseForeign(mapPath, expected.key, *said, expected.value);
}

// Reads a run line into `map` after the sectors before `next`; false when it is no run line
// that follows them.
bool ParseRun(const std::string& line, const MapIdentity& identity, RescueMap& map,
              std::int64_t& next) {
    std::istringstream fields(line);
    std::string first;
    std::string length;
    std::string state;
    std::int64_t firstByte = 0;
    std::int64_t bytes = 0;
    const std::int64_t sectorSize = identity.sectorSize;
    // The run is taken only with three fields, non-negative numbers, a known one-character state,
    // a first byte at or after the start offset on a sector boundary, a non-zero whole number of
    // sectors, a start at exactly sector `next` and no reach past the map's end; fields after the
    // state are not read. Example: start 0, 512-byte sectors, next 0: "0x000000000000
    // 0x000000000400 +" marks sectors 0 and 1 and sets next to 2.
    if (!(fields >> first >> length >> state) || !ParseNumber(first, firstByte) ||
        !ParseNumber(length, bytes) || state.size() != 1 || !KnownState(state[0]) ||
        firstByte < identity.startOffset || (firstByte - identity.startOffset) % sectorSize != 0 ||
        bytes % sectorSize != 0 || bytes == 0 ||
        (firstByte - identity.startOffset) / sectorSize != next ||
        bytes / sectorSize > map.Sectors() - next) {
        return false;
    }
    const std::int64_t count = bytes / sectorSize;
    map.Mark(next, count, static_cast<SectorState>(state[0]));
    next += count;
    return true;
}

}  // namespace

std::string FormatMapFile(const MapIdentity& identity, const RescueMap& map,
                          std::int64_t heldSectors) {
    std::string text = kHeading;
    for (const Header& header : Headers(identity)) {
        text += std::string(header.key) + " " +
                (header.path ? Escaped(header.value) : header.value) + "\n";
    }
    // Example: with start 0x100 and 512-byte sectors, a run of 2 sectors from sector 3 is written
    // as "0x000000000700 0x000000000400".
    const auto line = [&](std::int64_t first, std::int64_t count, SectorState state) {
        text += Format(
            "0x%012llx 0x%012llx %c\n",
            static_cast<unsigned long long>(identity.startOffset + first * identity.sectorSize),
            static_cast<unsigned long long>(count * identity.sectorSize), static_cast<char>(state));
    };
    // Forgetting from heldSectors is done on a copy, so the caller's map keeps what it knows; a
    // negative count is clamped to 0.
    RescueMap held = map;
    held.Forget(std::max<std::int64_t>(heldSectors, 0));
    held.ForEachRun([&](const SectorRun& run) { line(run.first, run.count, run.state); });
    return text;
}

RescueMap ParseMapFile(const std::string& text, const MapIdentity& identity,
                       const std::string& mapPath) {
    if (text.empty()) {
        throw EMapError(
            Format("The map \"%s\" cannot be used: it is empty. Delete it to start "
                   "the copy anew.",
                   win::GetFullPathNameA(mapPath).c_str()));
    }
    // Only whole sectors after the start offset are mapped: a 1000-byte source, start 0 and
    // 512-byte sectors give 1 sector, and the last 488 bytes lie in no run; a source no larger
    // than the start gives an empty map.
    RescueMap map(identity.sourceSize > identity.startOffset
                      ? (identity.sourceSize - identity.startOffset) / identity.sectorSize
                      : 0);
    const std::vector<Header> headers = Headers(identity);
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    std::size_t header = 0;
    std::int64_t next = 0;  // the first sector the next run must begin with
    while (std::getline(lines, line)) {
        ++number;
        // Drops the CR of a CR LF ending, so a map with Windows line endings still parses.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Comments and blank lines may appear anywhere, even among headers and runs.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (header < headers.size()) {
            // Only the first space splits key from value, so a path containing spaces reads back
            // whole.
            const std::size_t space = line.find(' ');
            if (space == std::string::npos) {
                RaiseMalformed(mapPath, number);
            }
            CheckHeader(headers[header], line.substr(0, space), line.substr(space + 1), identity,
                        mapPath, number);
            ++header;
        } else if (!ParseRun(line, identity, map, next)) {
            RaiseMalformed(mapPath, number);
        }
    }
    // Every header must be present and the runs must reach the last sector; the error then names
    // the last line read.
    if (header < headers.size() || next != map.Sectors()) {
        RaiseMalformed(mapPath, number);
    }
    return map;
}

RescueMap StartingMap(const std::string& mapPath, const MapIdentity& identity,
                      std::int64_t sectors) {
    // The size cap keeps an oversized or unrelated file from being read into memory whole.
    RescueMap map =
        ParseMapFile(ReadMapFile(mapPath, LargestMapFile(identity, sectors)), identity, mapPath);
    // Each run still found as unreadable is marked NotScraped, so the resumed copy tries those
    // sectors again rather than keeping their zeros.
    while (const auto run = map.NextRun(SectorState::Unreadable)) {
        map.Mark(run->first, run->count, SectorState::NotScraped);
    }
    return map;
}

std::int64_t WrittenImageBytes(const RescueMap& map) {
    std::int64_t end = 0;
    // Runs come in order and only written runs move `end`, so untried runs after them do not
    // shorten it: a last written run covering sectors 10 to 13 gives 14 * 512 = 7168 bytes.
    map.ForEachRun([&](const SectorRun& run) {
        if (IsWritten(run.state)) {
            end = run.first + run.count;
        }
    });
    return end * 512;
}

bool MapFileExists(const std::string& mapPath) {
    if (win::GetFileAttributesA(mapPath.c_str()) != win::INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    // A name that cannot be asked about for another reason is taken to exist: reading it says
    // why it cannot be used.
    const win::DWORD error = win::GetLastError();
    return error != win::ERROR_FILE_NOT_FOUND && error != win::ERROR_PATH_NOT_FOUND &&
           error != win::ERROR_FILENAME_EXCED_RANGE;
}

// Example: paths of 20 and 30 characters and 1000 sectors allow 4096 + 150 + 48000 = 52246 bytes.
std::int64_t LargestMapFile(const MapIdentity& identity, std::int64_t sectors) {
    // Every path character may be escaped to three; a map has at most a run per sector.
    return 4096 + 3 * static_cast<std::int64_t>(identity.source.size() + identity.target.size()) +
           sectors * kLongestRunLine;
}

std::string ReadMapFile(const std::string& mapPath, std::int64_t largest) {
    // Resolved once up front, so every message names the full path.
    const std::string name = win::GetFullPathNameA(mapPath);
    try {
        TFileStream stream(mapPath, fmOpenReadShared);
        const std::optional<EndpointIdentity> file = IdentityOf(stream);
        // Rejects a stream whose identity cannot be had, a device, or one IsGeneratedFile reports,
        // so only an ordinary file is parsed as a map.
        if (!file || file->device || win::IsGeneratedFile(stream.Handle())) {
            throw EMapError(
                Format("The map \"%s\" cannot be used: it is not a file.", name.c_str()));
        }
        // Checked before the buffer is allocated, so an oversized file is refused without being
        // read.
        if (stream.Size() > largest) {
            throw EMapError(
                Format("The map \"%s\" cannot be used: at %lld bytes it is larger than "
                       "any map of this copy.",
                       name.c_str(), static_cast<long long>(stream.Size())));
        }
        std::string text(static_cast<std::size_t>(stream.Size()), '\0');
        std::int32_t got = 0;
        std::size_t done = 0;
        // Reads in slices of at most 1 MiB because Read takes a 32-bit count; a read of 0 or less
        // ends the loop, and LastError then tells a failure from an early end.
        while (
            done < text.size() &&
            (got = stream.Read(text.data() + done, static_cast<std::int32_t>(std::min<std::size_t>(
                                                       text.size() - done, 1 << 20)))) > 0) {
            done += static_cast<std::size_t>(got);
        }
        if (stream.LastError() != win::ERROR_SUCCESS) {
            throw EMapError(Format("Cannot read the map \"%s\". %s", name.c_str(),
                                   SystemErrorText(stream.LastError()).c_str()));
        }
        // Shrinks the text to what was read, so a file that got shorter while it was read yields
        // only its bytes and no trailing NULs.
        text.resize(done);
        return text;
    } catch (const EFOpenError& error) {
        throw EMapError(error.Message());
    }
}

namespace {

// The folder a path lies in, as the system would take it; empty for the current folder.
std::string FolderOf(const std::string& path) {
    // Example: "D:\maps\copy.map" gives "D:\maps", "\copy.map" gives "\", and "copy.map" gives the
    // empty string.
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) {
        return "";
    }
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

[[noreturn]] void RaiseUnwritable(const std::string& mapPath, win::DWORD error) {
    throw EMapError(Format("Cannot write the map \"%s\". %s",
                           win::GetFullPathNameA(mapPath).c_str(), SystemErrorText(error).c_str()));
}

}  // namespace

void WriteMapFile(const std::string& mapPath, const std::string& text) {
    // The temporary file is made in the map's own folder, so MoveFileExA below can replace the map
    // by a rename on the same volume.
    const std::string temporary = layer::CreateTemporaryFile(FolderOf(mapPath));
    if (temporary.empty()) {
        RaiseUnwritable(mapPath, win::GetLastError());
    }
    // Failures of the write, flush and rename are gathered in `error`, so one branch below deletes
    // the temporary file and raises.
    win::DWORD error = win::ERROR_SUCCESS;
    try {
        TFileStream stream(temporary, fmOpenReadWriteShared);
        const auto length = static_cast<std::int32_t>(text.size());
        // Flushing before the rename means the renamed file already holds all its bytes; a short
        // write or failed flush leaves the old map in place.
        if (stream.Write(text.data(), length) != length || !stream.Flush()) {
            error = stream.LastError();
        }
    } catch (const EFOpenError& failure) {
        win::DeleteFileA(temporary.c_str());
        throw EMapError(failure.Message());
    }
    // MOVEFILE_REPLACE_EXISTING lets the new map take the old one's name; MOVEFILE_WRITE_THROUGH
    // makes the call return only after the move is on disk.
    if (error == win::ERROR_SUCCESS &&
        !win::MoveFileExA(temporary.c_str(), mapPath.c_str(),
                          win::MOVEFILE_REPLACE_EXISTING | win::MOVEFILE_WRITE_THROUGH)) {
        error = win::GetLastError();
    }
    if (error != win::ERROR_SUCCESS) {
        win::DeleteFileA(temporary.c_str());
        RaiseUnwritable(mapPath, error);
    }
}

}  // namespace varnel
