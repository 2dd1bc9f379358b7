#include "ui/qt/varnel_application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>
#include <string>

#include "ui/qt/focus_keeper.h"
#include "ui/qt/message_boxes.h"
#include "ui/qt/window_look.h"

namespace varnel {

VarnelApplication::VarnelApplication(int& argc, char** argv) : QApplication(argc, argv) {
    ApplyWindowLook(*this);
    LoadToolkitTranslations(*this);
}

bool LoadToolkitTranslations(QApplication& app) {
    // Qt's own texts (the file dialogs, the overwrite prompt, the boxes' buttons) in the
    // window's language. Without the catalogue they stay in English.
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return false;
    }
    translator->setParent(&app);  // the application owns it from here on
    QApplication::installTranslator(translator.release());
    return true;
}

bool VarnelApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}

void ShowCurrentException() {
    const std::string text = ExceptionBoxText(CurrentExceptionMessage());
    const FocusKeeper focus;
    MakeExceptionBox(text)->exec();
}

}  // namespace varnel
