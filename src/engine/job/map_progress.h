// How far an earlier copy came, as its map file tells it: what a window asks about before it
// goes on with a copy or starts it anew.
#pragma once

#include <cstdint>
#include <string>

namespace varnel {

struct JobInputs;

struct MapProgress {
    enum class State {
        None,       // no map file, or no copy would be made (no sector size chosen)
        Resumable,  // the map belongs to this copy: a job with it goes on where it ended
        Foreign,    // the map cannot be used for this copy: `reason` says why
    };
    State state = State::None;
    std::string mapPath;  // the map's full path
    std::string reason;   // Foreign: the message that names the map and why it is not this copy's
    int percent = 0;      // the share of the source's sectors copied or given up, in whole per cent
    std::int64_t sourceByte = 0;         // the first source byte neither copied nor given up
    std::int64_t unreadableSectors = 0;  // given up as unreadable: read again when it goes on
    std::int64_t pendingSectors = 0;     // neither copied nor given up
};

// Looks at the inputs' map file without creating or writing anything: plans the copy as the job
// that goes on from the map would (the source, the existing target file, the settings) and reads
// the map as that job would. Raises as the job would for the endpoints and the settings
// (EFOpenError, EConvertError, ...); a map that the job would refuse, or whose image is missing,
// is Foreign, never an exception.
MapProgress InspectMap(const JobInputs& inputs);

}  // namespace varnel
