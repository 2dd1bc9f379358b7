// Sizes as the volume captions show them.
#pragma once

#include <string>

namespace varnel {

// "%f GB" from 1 MiB on, "%f MB" below, two decimals rounded half up, with the decimal
// separator of the user's locale.
std::string FormatSize(double bytes);

}  // namespace varnel
