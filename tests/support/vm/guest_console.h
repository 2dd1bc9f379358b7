// What a test's virtual machine says on its serial console: its init writes a line when it
// starts, one before the test's script, and one after it with the script's exit status; or,
// instead of the last two, one that says the SCSI modules or the disk failed it.
#pragma once

#include <string>

namespace varnel {

inline const std::string kGuestUpMarker = "VARNEL-GUEST-UP";
inline const std::string kGuestBeginMarker = "VARNEL-GUEST-BEGIN";
inline const std::string kGuestEndMarker = "VARNEL-GUEST-END";  // then " STATUS"
inline const std::string kGuestSetupFailedMarker = "VARNEL-GUEST-SETUP-FAILED";

struct GuestRun {
    bool finished = false;  // the script ran to its end: exitCode and output are its own
    int exitCode = -1;
    std::string output;       // what the script wrote to stdout and stderr
    std::string console;      // the guest's whole serial console, for failure messages
    std::string accelerator;  // "kvm" or "tcg"
    double seconds = 0;       // from the start of QEMU to its end
};

// The console as `console`, and the script's output and exit status from it where the guest
// got that far. The console has no carriage returns; the init writes a newline of its own
// before the end line, so that the end line stands alone whatever the script wrote last.
void ReadGuestConsole(const std::string& console, GuestRun& run);

}  // namespace varnel
