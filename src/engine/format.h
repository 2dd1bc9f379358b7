// printf-style formatting into a std::string, for the system's messages.
#pragma once

#include <string>

namespace varnel {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace varnel
