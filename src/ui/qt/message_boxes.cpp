/*
 * Builds all three kinds of box with one helper; they differ only in icon, buttons and the button
 * that answers Esc. Each box is returned unshown and is owned by the caller through the
 * unique_ptr.
 */
#include "ui/qt/message_boxes.h"

#include <QApplication>
#include <QPushButton>
#include <QString>

namespace varnel {

namespace {

std::unique_ptr<QMessageBox> MakeBox(QMessageBox::Icon icon, const std::string& text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton answerToEscape) {
    // No parent: the box is centred on the screen and modal for the whole program.
    auto box = std::make_unique<QMessageBox>(icon, QApplication::applicationDisplayName(),
                                             QString::fromStdString(text), buttons);
    box->setObjectName(QStringLiteral("MessageBox"));
    // Plain text keeps characters such as < in a message from being read as rich text.
    box->setTextFormat(Qt::PlainText);
    // The same button is both default and escape, so Enter and Esc give the same answer; for the
    // question that answer is No, so a slip never answers Yes.
    box->setDefaultButton(answerToEscape);
    box->setEscapeButton(answerToEscape);
    return box;
}

}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(const std::string& text) {
    return MakeBox(QMessageBox::NoIcon, text, QMessageBox::Ok, QMessageBox::Ok);
}

std::unique_ptr<QMessageBox> MakeQuestionBox(const std::string& text) {
    return MakeBox(QMessageBox::Warning, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
}

std::unique_ptr<QMessageBox> MakeExceptionBox(const std::string& text) {
    return MakeBox(QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok);
}

}  // namespace varnel
