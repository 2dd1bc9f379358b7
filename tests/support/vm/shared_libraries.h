// The shared libraries a host program needs, so that a guest can run it as it is.
#pragma once

#include <string>
#include <vector>

namespace varnel {

// The files ldd names for `program`: its shared libraries and the dynamic loader, by the paths
// under which the program looks for them. Empty for a statically linked program. Throws
// std::runtime_error when ldd cannot say.
std::vector<std::string> SharedLibraries(const std::string& program);

}  // namespace varnel
