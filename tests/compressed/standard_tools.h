// The standard compression tools as references for the tests: what they make of an image and
// what they make of ours.
#pragma once

#include <string>
#include <vector>

namespace varnel {

// What a tool writes to its standard output when run with `argv`, the last argument being
// the path of a file that holds `input`. Fails the test when the tool fails.
std::string ToolOutput(std::vector<std::string> argv, const std::string& input);
// The same with `input` on the tool's standard input.
std::string ToolOutputFromStdin(const std::vector<std::string>& argv, const std::string& input);

// True when every tool named is on the PATH.
bool HaveTools(const std::vector<std::string>& tools);

}  // namespace varnel
