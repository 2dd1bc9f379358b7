// Lines a guest's script prints as "KEY VALUE...", looked up by key.
#pragma once

#include <map>
#include <sstream>
#include <string>

namespace varnel {

// The rest of the last line that starts with KEY and a space, for every key.
inline std::map<std::string, std::string> GuestLines(const std::string& output) {
    std::map<std::string, std::string> lines;
    std::istringstream text(output);
    for (std::string line; std::getline(text, line);) {
        const std::size_t space = line.find(' ');
        if (space != std::string::npos) {
            lines[line.substr(0, space)] = line.substr(space + 1);
        }
    }
    return lines;
}

}  // namespace varnel
