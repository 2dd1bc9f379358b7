// The map file of a resumable copy: which source ranges are copied, unreadable or still to be
// read, as plain text that a later run of the same copy reads to go on where this one ended.
//
// Lines beginning with "#" are comments; a line may end in CR LF. The header lines name the
// copy the map belongs to:
//   source <full path>
//   target <full path>
//   target-file <the target's identity: "file VOLUME INDEX" or "device NUMBER" in hexadecimal>
//   source-size <bytes>
//   sector-size <bytes>
//   start <byte>
//   data-offset <bytes> (where each sector's 512 bytes of data begin; only when not 0)
// (target-file only where the system tells the target's identity.) A path is written with "%" and
// every control character as "%" and two hexadecimal digits, so that any name reads back. Then one
// line per run of source sectors, in order, together covering every whole source sector from the
// start offset on: the run's first source byte and its length in bytes, both in hexadecimal with
// "0x", and its state: "+" copied, "~" copied but its protection tuple does not match its data,
// "-" unreadable (written as zeros), "*" a read over it failed (to be read sector by sector), "?"
// not tried yet.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "engine/copy/rescue_map.h"
#include "engine/endpoints/endpoint_identity.h"

namespace varnel {

// What a map belongs to.
struct MapIdentity {
    std::string source;  // full paths
    std::string target;
    std::int64_t sourceSize = 0;
    std::int32_t sectorSize = 512;
    std::int64_t startOffset = 0;
    std::optional<EndpointIdentity> targetFile;  // the file or device the target is, if known
    std::int32_t dataOffset = 0;                 // where a sector's 512 bytes of data begin in it
};

// The map's text. Sectors from `heldSectors` on are written as not tried, whatever the map
// says of them: the target does not hold them for sure (a file that ends before them).
std::string FormatMapFile(const MapIdentity& identity, const RescueMap& map,
                          std::int64_t heldSectors = std::numeric_limits<std::int64_t>::max());

// The map that `text` holds. Raises EMapError when the text is no map, or when the map belongs
// to another copy than `identity` (another source, target, target file, size, sector size or
// start).
RescueMap ParseMapFile(const std::string& text, const MapIdentity& identity,
                       const std::string& mapPath);

// The map a copy of `identity` starts from when its map file exists: the file's map, sectors
// given up as unreadable there to be tried again. Raises as ReadMapFile and ParseMapFile do.
RescueMap StartingMap(const std::string& mapPath, const MapIdentity& identity,
                      std::int64_t sectors);

// The image bytes from the target's start that the map says were written: up to the end of
// its last run copied or given up as unreadable.
std::int64_t WrittenImageBytes(const RescueMap& map);

// True when the map file exists: a copy with it goes on where an earlier one ended.
bool MapFileExists(const std::string& mapPath);

// The text of the map file, a regular file of at most `largest` bytes (larger than any map of
// the copy could be). Raises EMapError when it cannot be read, is not a regular file, or is
// larger.
std::string ReadMapFile(const std::string& mapPath, std::int64_t largest);

// The most bytes a map of a copy of `sectors` sectors can take, with paths of its identity.
std::int64_t LargestMapFile(const MapIdentity& identity, std::int64_t sectors);

// Replaces the map file by `text` as a whole: written to a new file of a name no other file
// has, beside it, then renamed over it, so that a crash leaves the old map or the new one, never
// half of one. Raises EMapError when it cannot be written.
void WriteMapFile(const std::string& mapPath, const std::string& text);

}  // namespace varnel
