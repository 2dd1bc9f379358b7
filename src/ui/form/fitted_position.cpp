#include "ui/form/fitted_position.h"

#include <algorithm>

namespace varnel {

namespace {

// One axis: the start that keeps [start, start + length) inside [low, high), or low when the
// length does not fit at all.
int FittedStart(int start, int length, int low, int high) {
    if (length >= high - low) {
        return low;
    }
    return std::clamp(start, low, high - length);
}

}  // namespace

ScreenPoint FittedPosition(ScreenPoint designed, int width, int height,
                           const ScreenRect& available) {
    const bool fits = designed.x >= available.left && designed.y >= available.top &&
                      designed.x + width <= available.left + available.width &&
                      designed.y + height <= available.top + available.height;
    if (fits) {
        return designed;
    }
    return {FittedStart(designed.x, width, available.left, available.left + available.width),
            FittedStart(designed.y, height, available.top, available.top + available.height)};
}

}  // namespace varnel
