/*
 * Gives the window its turn at each step: false on Stop; otherwise a pending Pause is shown and
 * cleared, then waiting events are processed.
 */
#include "engine/job/window_turn.h"

#include "engine/job/window_services.h"

namespace varnel {

bool TakeWindowTurn(WindowServices& window) {
    if (window.StopRequested()) {
        return false;
    }
    if (window.PauseRequested()) {
        window.ShowMessage("继续...");
        window.PauseRequested() = false;
    }
    window.ProcessMessages();
    return true;
}

}  // namespace varnel
