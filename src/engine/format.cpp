/*
 * Builds strings printf-style. Format measures the output with a first vsnprintf, then formats
 * into a buffer of exactly that size. SizeText turns a byte count into such a string.
 */
#include "engine/format.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace varnel {

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring call consumes its va_list, so the second call needs an untouched copy.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (length > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        text.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    va_end(args);
    return text;
}

std::string SizeText(std::int64_t bytes) {
    constexpr std::int64_t kMiB = 1024 * 1024;
    constexpr std::int64_t kGiB = kMiB * 1024;
    const std::int64_t unit = bytes >= kGiB ? kGiB : kMiB;
    // For 1610612736 bytes, whole / unit is 1 and the remainder 536870912 * 10 / 2^30 is 5, giving
    // "1.5 GB". A negative size shows as "0.0 MB".
    const std::int64_t whole = std::max<std::int64_t>(bytes, 0);
    // Truncated, never rounded up: a size never claims more than there is.
    return Format("%lld.%lld %s", static_cast<long long>(whole / unit),
                  static_cast<long long>(whole % unit * 10 / unit), unit == kGiB ? "GB" : "MB");
}

}  // namespace varnel
