// The arguments of varnel-image, read into what the command is to do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/copy/sector_layout.h"

namespace varnel {

struct ImageCommand {
    enum class Action { Copy, List, Help, Version, UsageError };
    Action action = Action::UsageError;
    std::string error;                     // UsageError: what is wrong with the arguments
    std::string source;                    // SOURCE as given
    std::string target;                    // TARGET as given (the first, when there are several)
    std::vector<std::string> moreTargets;  // the further TARGETs, in order
    // The source sector size: 512, 518, 520 or 522, or kSectorSizeAuto; not named (no -s), 512
    // but for a pass-through disk, whose own it is.
    std::int32_t sectorSize = 512;
    bool sectorSizeNamed = false;
    bool passThrough = false;     // read a disk SOURCE with SCSI commands past its driver
    std::string startText = "0";  // the start offset as given; checked to be a valid offset
    SectorData dataInSector = SectorData::First;  // where a sector's 512 bytes of data lie
    int readAttempts = 1;                         // reads of each sector of a bad area
    std::string mapPath;     // the map file of a resumable copy; empty for none
    bool force = false;      // a disk or volume target may be overwritten
    bool fit = false;        // a disk or volume target smaller than the image takes it without
                             // its end, when that end is unused
    bool quiet = false;      // no progress line
    bool sparse = true;      // a new file target gets holes where the image holds zeros
    bool verify = false;     // read the target back after the copy and compare
    bool hash = false;       // print the image's SHA-256
    std::string reportPath;  // where the job's report goes; empty for none
    int level = 0;           // the compression level of a .zst or .gz target; 0 for the default
};

// Reads the arguments (without the program name). Never raises: bad arguments come back as
// Action::UsageError with a one-line explanation.
ImageCommand ParseImageCommand(const std::vector<std::string>& args);

// The usage text printed by --help and after a usage error.
std::string ImageCommandUsage();

// The version line printed by --version.
std::string ImageCommandVersion();

}  // namespace varnel
