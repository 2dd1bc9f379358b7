// The boxes through which the window speaks to the user: the message box, the Yes/No question
// and the exception box. All carry the application title as caption, show plain text (never
// markup) and are centred on the screen; the caller runs them modally.
#pragma once

#include <QMessageBox>
#include <memory>
#include <string>

#include "ui/form/exception_text.h"

namespace varnel {

// No icon, one OK button that is both the default and the answer to Esc and to closing.
std::unique_ptr<QMessageBox> MakeMessageBox(const std::string& text);
// Yes and No; No is the default and the answer to Esc and to closing the box.
std::unique_ptr<QMessageBox> MakeQuestionBox(const std::string& text);
// The error icon and one OK button; `text` as ExceptionBoxText gives it.
std::unique_ptr<QMessageBox> MakeExceptionBox(const std::string& text);

}  // namespace varnel
