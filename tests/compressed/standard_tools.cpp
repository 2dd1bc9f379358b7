/*
 * Runs external tools for the tests: the input is written to a file in a temporary directory,
 * passed as the last argument or as standard input, and a nonzero exit marks the test failed
 * without stopping it.
 */
#include "compressed/standard_tools.h"

#include <gtest/gtest.h>

#include "support/run_command.h"
#include "support/temp_dir.h"

namespace varnel {

std::string ToolOutput(std::vector<std::string> argv, const std::string& input) {
    TempDir dir;
    argv.push_back(dir.WriteFile("image", input));
    const CommandResult result = RunCommand(argv);
    EXPECT_EQ(result.exitCode, 0) << argv[0] << " failed";
    return result.output;
}

std::string ToolOutputFromStdin(const std::vector<std::string>& argv, const std::string& input) {
    TempDir dir;
    const CommandResult result = RunCommand(argv, dir.WriteFile("image", input));
    EXPECT_EQ(result.exitCode, 0) << argv[0] << " failed";
    return result.output;
}

bool HaveTools(const std::vector<std::string>& tools) {
    for (const std::string& tool : tools) {
        // A tool counts only if the shell's command -v finds it.
        if (RunCommand({"sh", "-c", "command -v " + tool}).exitCode != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace varnel
