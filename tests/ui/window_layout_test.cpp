// The window as laid out: components, captions, menus, hidden job settings, size, title, font
// and the keyboard's tab order.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ui/qt/Unit1.h"
#include "ui/qt/gauge_widget.h"
#include "ui_test_registry.h"

using namespace varnel;

namespace {

// The expected title, compared with both the window's title and the application's display name.
const QString kTitle = QString::fromUtf8("Varnel工控机系统备份软件 10.6");

// Reads the caption of the four widget kinds the layout table checks: button text, label text,
// group box title and line edit text. Any other widget yields an empty string, so its row must
// give an empty caption.
QString CaptionOf(QWidget* widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        return button->text();
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return label->text();
    }
    if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        return box->title();
    }
    if (auto* field = qobject_cast<QLineEdit*>(widget)) {
        return field->text();
    }
    return {};
}

}  // namespace

class WindowLayoutTest : public QObject {
    Q_OBJECT

  private slots:
    // Each row gives a widget's name, the object name of its direct parent, its geometry relative
    // to that parent and its caption. findChild searches the whole tree, so a widget under the
    // wrong parent fails on the parent comparison, not on the lookup.
    void componentsSitAtTheirPlaces() {
        TForm1 form;
        struct Case {
            const char* name;
            const char* parent;
            QRect geometry;
            const char* caption;
        };
        const Case cases[] = {
            {"Button1", "ClientArea", {80, 184, 75, 25}, "开始"},
            {"Button2", "ClientArea", {304, 184, 75, 25}, "停止"},
            {"GroupBox1", "ClientArea", {8, 8, 433, 129}, "数据源"},
            {"Label1", "GroupBox1", {16, 64, 81, 13}, "源数据:"},
            {"Edit1", "GroupBox1", {80, 60, 337, 20}, ""},
            {"Button3", "ClientArea", {80, 232, 297, 25}, "损坏工控机维修以及恢复,联系我们"},
            {"Button4", "ClientArea", {192, 184, 75, 25}, "暂停"},
            {"RzStatusBar1", "ClientArea", {0, 325, 457, 19}, ""},
            {"EsTime", "RzStatusBar1", {0, 0, 121, 19}, ""},
            {"RzStatusPane2",
             "RzStatusBar1",
             {121, 0, 336, 19},
             "官方网站: www.example.com/varnel"},
            {"gg", "ClientArea", {24, 280, 409, 25}, ""},
            {"Label2", "ClientArea", {24, 155, 113, 13}, "数据目标:"},
            {"Edit2", "ClientArea", {88, 152, 337, 20}, ""},
        };
        for (const Case& c : cases) {
            auto* widget = form.findChild<QWidget*>(QString::fromLatin1(c.name));
            QVERIFY2(widget != nullptr, c.name);
            QCOMPARE(widget->parentWidget()->objectName(), QString::fromLatin1(c.parent));
            QCOMPARE(widget->geometry(), c.geometry);
            QCOMPARE(CaptionOf(widget), QString::fromUtf8(c.caption));
        }
        // gg's row gives an empty caption, so CaptionOf does not read its text; its starting text
        // is checked here through its own text().
        QCOMPARE(form.gg->text(), QStringLiteral("0%"));
    }

    // Panel1 stays hidden even after show(). The values its controls start with are what
    // ReadJobInputs turns into the job's settings.
    void hiddenPanelHoldsTheJobSettings() {
        TForm1 form;
        form.show();
        QVERIFY(!form.Panel1->isVisible());
        QCOMPARE(form.RzLabel1->text(), QString::fromUtf8("开始扇区:"));
        QCOMPARE(form.Begsec->text(), QStringLiteral("0"));
        QCOMPARE(form.Secradio->title(), QString::fromUtf8("扇区大小:"));
        QStringList items;
        for (QAbstractButton* item : form.SecradioButtons->buttons()) {
            items << item->text();
        }
        QCOMPARE(items, QString::fromUtf8("512字节每扇区,518字节每扇区,520字节每扇区,522字节每扇区")
                            .split(QLatin1Char(',')));
        // Id 0 is the first radio item, and the check below ties it to a sector size of 512.
        QCOMPARE(form.SecradioButtons->checkedId(), 0);

        const JobInputs inputs = form.ReadJobInputs();
        QCOMPARE(inputs.SectorSize, 512);
        QCOMPARE(inputs.StartText, std::string("0"));
        QVERIFY(inputs.SourcePath.empty() && inputs.TargetPath.empty() && !inputs.TargetIsFile);
    }

    // The client area is 457x344 and starts right under the menu bar. Equal minimum and maximum
    // sizes, with no maximise hint, keep the window at that size.
    void windowIsFixedAndTitled() {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), kTitle);
        QCOMPARE(QApplication::applicationDisplayName(), kTitle);
        QCOMPARE(form.centralWidget()->size(), QSize(457, 344));
        QCOMPARE(form.centralWidget()->y(), form.menuBar()->height());
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
        // The timer is idle until a job starts, and its interval is 1000 ms.
        QVERIFY(!form.Timer1->isActive());
        QCOMPARE(form.Timer1->interval(), 1000);
        QVERIFY(form.EsTime->text().isEmpty());
        QVERIFY(form.pops->isEmpty() && form.popd->isEmpty());
    }

    // Lists each menu as objectName=text followed by its items in the same form, with a separator
    // shown as '-'. The whole list is compared at once, so an ampersand in any text, a renamed
    // object or a moved item fails the test.
    void menuBarHasNoShortcutsOrAccessLetters() {
        TForm1 form;
        QStringList shown;
        for (QAction* menu : form.menuBar()->actions()) {
            shown << menu->menu()->objectName() + QLatin1Char('=') + menu->text();
            for (QAction* item : menu->menu()->actions()) {
                shown << item->objectName() + QLatin1Char('=') +
                             (item->isSeparator() ? QStringLiteral("-") : item->text());
                QVERIFY(item->shortcut().isEmpty());
            }
        }
        QCOMPARE(shown,
                 QString::fromUtf8(
                     "File1=文件,Verify1=写入后校验,Hash1=计算校验值 (SHA-256),DiskMap1=磁盘地图,"
                     "Close1=关闭,Help1=帮助,Manual1=帮助文档,N1=-,About1=关于")
                     .split(QLatin1Char(',')));
        QCOMPARE(form.menuBar()->objectName(), QStringLiteral("MainMenu1"));
    }

    // Every Chinese caption is drawn with a font that has its characters.
    void fontCoversTheChineseCaptions() {
        TForm1 form;
        // QFontInfo reports the font actually resolved, so the 12-pixel check applies to what is
        // drawn.
        const QFontInfo info(form.Button1->font());
        QCOMPARE(info.pixelSize(), 12);
        const QFontMetrics metrics(form.Button3->font());
        // Each character of Button3's caption must exist in that font; a failure message names the
        // font family.
        for (const QChar c : form.Button3->text()) {
            QVERIFY2(metrics.inFont(c), qPrintable(info.family()));
        }
    }

    // Focus starts on Button1 once the window is active. Each step presses Tab on the focused
    // widget and records where the focus went, so six steps lead back to Button1.
    void tabVisitsTheControlsInOrder() {
        TForm1 form;
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(QApplication::focusWidget(), form.Button1);

        const auto visit = [&](int steps) {
            QStringList names;
            for (int i = 0; i < steps; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                names << QApplication::focusWidget()->objectName();
            }
            return names;
        };
        QCOMPARE(
            visit(6),
            QStringLiteral("Button2,Edit1,Button3,Button4,Edit2,Button1").split(QLatin1Char(',')));

        // During a job only Stop, the link button and Pause take the focus.
        form.Button2->setFocus();
        // Disabled controls drop out of the tab chain, leaving three; EnableControls afterwards
        // gives the window its normal state back.
        form.DisableControls();
        QCOMPARE(visit(3), QStringLiteral("Button3,Button4,Button2").split(QLatin1Char(',')));
        form.EnableControls();
    }
};

// The initialiser performs the registration while the program's statics are set up; the value
// itself is not read here.
static const bool registered = RegisterUiTest<WindowLayoutTest>();

#include "window_layout_test.moc"
