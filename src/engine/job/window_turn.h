// What the window gets at the top of every step of a pass over the image.
#pragma once

namespace varnel {

class WindowServices;

// Stop ends the pass (false); Pause shows the box "继续..." until it is dismissed, once for each
// press; then the window handles the events that wait (clicks, ticks, repaints).
bool TakeWindowTurn(WindowServices& window);

}  // namespace varnel
