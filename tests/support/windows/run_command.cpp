// The system tools the Linux tests run (mkfs, localedef, ...) do not exist here: every
// command reports that it could not be started, and the tests that need one skip.
#include "support/run_command.h"

namespace varnel {

CommandResult RunCommand(const std::vector<std::string>& /*argv*/,
                         const std::string& /*inputFile*/) {
    return CommandResult{};
}

}  // namespace varnel
