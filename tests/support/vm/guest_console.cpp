/*
 * Copies the console into the run and, only when the begin line and a later end line are both
 * found, fills in the output, the exit status and finished.
 */
#include "support/vm/guest_console.h"

#include <cstdlib>

namespace varnel {

void ReadGuestConsole(const std::string& console, GuestRun& run) {
    run.console = console;
    const std::string begin = kGuestBeginMarker + "\n";
    const std::size_t beginAt = console.find(begin);
    if (beginAt == std::string::npos) {
        return;
    }
    const std::size_t outputStart = beginAt + begin.size();
    const std::string end = "\n" + kGuestEndMarker + " ";
    const std::size_t endAt = console.find(end, outputStart);
    if (endAt == std::string::npos) {
        return;
    }
    run.finished = true;
    run.output = console.substr(outputStart, endAt - outputStart);
    // The end pattern starts with the newline the init echoes, so the output keeps the script's
    // own last newline but not that one.
    run.exitCode = std::atoi(console.c_str() + endAt + end.size());
}

}  // namespace varnel
