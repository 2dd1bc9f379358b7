// The texts of the boxes around a window's job: the question before a copy goes on from the map
// beside its image, the box about a map of another copy, and the longer box at the end of a
// copy.
#pragma once

#include <string>
#include <vector>

#include "engine/job/imaging_job.h"
#include "engine/job/map_progress.h"

namespace varnel {

// The question before a copy goes on from its map (progress.state Resumable): Yes goes on, No
// starts anew. When only unreadable sectors are left, Yes reads just those again.
std::string ResumeQuestion(const MapProgress& progress);

// The box of a map that cannot be used for this copy (progress.state Foreign): why, and that
// the map was left as it is and nothing was written.
std::string ForeignMapText(const MapProgress& progress);

// What the end of a copy left beside the image, for the box.
struct EndingNotes {
    std::string keptMap;             // the map kept beside the image; empty when none is
    bool withHash = false;           // the SHA-256 was asked for: the box shows it
    std::vector<std::string> notes;  // files beside the image that could not be written
};

// The box at the end of a copy (outcome.kind Copied): the engine's text (`engineText`, the
// completion or where the copy stopped) with, after its first line, the target and the bytes
// written (for a complete copy), the time taken and the average rate; then the engine's further
// lines (unreadable sectors, what the image leaves out, the verify), the SHA-256, what the kept map
// is for and the notes.
std::string EndingText(const std::string& engineText, const JobOutcome& outcome,
                       const std::string& target, const EndingNotes& notes);

}  // namespace varnel
