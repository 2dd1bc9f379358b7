/*
 * Keeps minimum ≤ progress ≤ maximum. A setter that would cross the bounds throws and changes
 * nothing. Otherwise it pulls progress into the range and calls OnChange.
 */
#include "engine/job/gauge.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/errors.h"
#include "engine/format.h"

namespace varnel {

namespace {

// The bounds are worked out in 64 bits: MaxValue - 1 and MinValue + 1 leave the 32-bit range
// at its ends.
[[noreturn]] void RefuseValue(std::int64_t low, std::int64_t high) {
    throw EInvalidArgument(Format("Value must be between %lld and %lld",
                                  static_cast<long long>(low), static_cast<long long>(high)));
}

}  // namespace

void TGauge::SetMinValue(std::int32_t value) {
    if (value > maxValue_) {
        // Example: with a maximum of 100, SetMinValue(150) raises "between -2147483647 and 99".
        // The 64-bit arithmetic keeps maxValue_ - 1 from overflowing.
        RefuseValue(-std::int64_t{std::numeric_limits<std::int32_t>::max()},
                    std::int64_t{maxValue_} - 1);
    }
    minValue_ = value;
    // Example: with progress 5, setting the minimum to 10 raises progress to 10.
    progress_ = std::max(progress_, minValue_);
    Changed();
}

void TGauge::SetMaxValue(std::int32_t value) {
    if (value < minValue_) {
        RefuseValue(std::int64_t{minValue_} + 1, std::numeric_limits<std::int32_t>::max());
    }
    maxValue_ = value;
    progress_ = std::min(progress_, maxValue_);
    Changed();
}

void TGauge::SetProgress(std::int32_t value) {
    progress_ = std::clamp(value, minValue_, maxValue_);
    Changed();
}

int TGauge::Percent() const {
    // Without this check, an empty range would divide by zero.
    if (maxValue_ == minValue_) {
        return 0;
    }
    // Working in double keeps max - min from overflowing 32 bits. Example: range 0..200 with
    // progress 99 gives 49.5, truncated to 49.
    const double share = (static_cast<double>(progress_) - minValue_) * 100.0 /
                         (static_cast<double>(maxValue_) - minValue_);
    return static_cast<int>(share);
}

std::string TGauge::Text() const {
    return std::to_string(Percent()) + Suffix;
}

void TGauge::Changed() {
    // With no handler set, changes are silent.
    if (OnChange) {
        OnChange();
    }
}

}  // namespace varnel
