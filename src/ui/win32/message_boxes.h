// The boxes through which the window speaks to the user, on MessageBoxA: the message box, the
// Yes/No question and the exception box. All carry the application title as caption.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

#include "ui/form/form_toolkit.h"

namespace varnel {

// Runs the box modally, owned by `owner`, and gives the button that ended it (IDOK, IDYES,
// IDNO). With `answerAtOnce` a message or question box answers itself as Esc would, as soon
// as it has appeared.
int RunBox(HWND owner, BoxKind kind, const std::string& text, bool answerAtOnce);

// The message or question box that is open now (or about to appear) answers itself as Esc
// would; an exception box waits for the user.
void AnswerOpenBox();

}  // namespace varnel
