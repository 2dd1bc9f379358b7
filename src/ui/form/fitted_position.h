// Where the main window opens: at its designed place when it fits inside the screen's
// available area, otherwise at the nearest place inside it (a scaled window may be larger than
// the designed place allows).
#pragma once

namespace varnel {

struct ScreenRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct ScreenPoint {
    int x = 0;
    int y = 0;
};

// The top left corner for a window of `width` × `height` whose designed corner is `designed`;
// along a side where the window is larger than `available`, its top left corner.
ScreenPoint FittedPosition(ScreenPoint designed, int width, int height,
                           const ScreenRect& available);

}  // namespace varnel
