// The message box, the question box and the exception box, and exceptions that escape an
// event handler.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "box_answerer.h"
#include "engine/errors.h"
#include "ui/form/form_texts.h"
#include "ui/qt/Unit1.h"
#include "ui/qt/message_boxes.h"
#include "ui_test_registry.h"

using namespace varnel;

namespace {

// An object whose event handler fails with `message`.
class FailingObject : public QObject {
  public:
    explicit FailingObject(std::string message) : message_(std::move(message)) {}
    // Only QEvent::User throws; every other event goes on to QObject::event, so the object
    // otherwise behaves as a plain QObject.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) {
            // The exception leaves event() itself; the test expects it to end in exactly one
            // critical box while the program carries on.
            throw EConvertError(message_);
        }
        return QObject::event(event);
    }

  private:
    std::string message_;
};

}  // namespace

class BoxesTest : public QObject {
    Q_OBJECT

  public slots:
    // Registered below as the https URL handler, so each opened link is recorded in `opened`
    // instead of reaching the desktop.
    void OpenUrl(const QUrl& url) { opened << url.toString(); }

  private:
    QStringList opened;

  private slots:
    // Each block has its own BoxAnswerer, so the boxes seen are counted per block.
    void messageBoxesAnswerEscAndCloseAsTheirSafeChoice() {
        TForm1 form;
        {
            BoxAnswerer boxes;  // Esc
            form.ShowMessage("<b>plain</b>");
            QCOMPARE(boxes.seen.size(), std::size_t{1});
            QCOMPARE(boxes.seen[0].text, QStringLiteral("<b>plain</b>"));
        }
        {
            BoxAnswerer boxes;  // Esc
            QVERIFY(!form.AskYesNo("overwrite?"));
        }
        {
            // Closing the box and returning no button stands for the title-bar close; AskYesNo
            // must read that as No.
            BoxAnswerer boxes([](QMessageBox& box) {
                box.close();
                return nullptr;
            });
            QVERIFY(!form.AskYesNo("overwrite?"));
        }
        {
            // Returning the Yes button presses it, and only this answer makes AskYesNo true.
            BoxAnswerer boxes([](QMessageBox& box) { return box.button(QMessageBox::Yes); });
            QVERIFY(form.AskYesNo("overwrite?"));
        }
    }

    // The box ends the message with a full stop, unless it ends a sentence already: a Chinese
    // system message ends in "。".
    void exceptionOfAnEventHandlerIsShownAndTheProgramGoesOn() {
        // The first message lacks final punctuation and gains a full stop; the second already ends
        // in "。" and is shown unchanged.
        const std::pair<const char*, const char*> cases[] = {
            {"'12a' is not a valid integer value", "'12a' is not a valid integer value."},
            {"Cannot open file \"D:\\a.img\". 找不到文件。",
             "Cannot open file \"D:\\a.img\". 找不到文件。"},
        };
        for (const auto& [message, shown] : cases) {
            FailingObject failing(message);
            BoxAnswerer boxes;
            // sendPostedEvents dispatches the posted event at once, so the box appears while this
            // iteration's BoxAnswerer is still alive.
            QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
            QCoreApplication::sendPostedEvents(&failing);
            QCOMPARE(boxes.seen.size(), std::size_t{1});
            QCOMPARE(boxes.seen[0].icon, QMessageBox::Critical);
            QCOMPARE(boxes.seen[0].text, QString::fromUtf8(shown));
        }
    }

    // Three actions are triggered, but exactly two openings of the maker page are expected, and
    // the window must still be visible afterwards.
    void linkButtonAndAboutOpenTheMakersPage() {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "OpenUrl");
        TForm1 form;
        form.show();
        QTest::mouseClick(form.Button3, Qt::LeftButton);
        form.About1->trigger();
        form.Manual1->trigger();
        // The handler is removed before the comparison so later https links are not routed to this
        // test object.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        const QString page = QString::fromLatin1(varnel::kMakerPageUrl);
        QCOMPARE(opened, (QStringList{page, page}));
        QVERIFY(form.isVisible());
    }
};

// Adds the class to the UI test registry at static initialisation.
static const bool registered = RegisterUiTest<BoxesTest>();

#include "boxes_test.moc"
