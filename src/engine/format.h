// printf-style formatting into a std::string, for the system's messages, and sizes as the
// messages give them.
#pragma once

#include <cstdint>
#include <string>

namespace varnel {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A size with one decimal, truncated, in GB (2^30 bytes) from 1 GB on, else in MB (2^20
// bytes): "64.0 MB", "14.3 GB".
std::string SizeText(std::int64_t bytes);

}  // namespace varnel
