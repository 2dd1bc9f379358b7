// Draws the pictures of the README: the window, the window with its source menu open, built
// against a device map of temporary files (a volume C: and two disks), the window with its 文件
// menu open, and the question before a USB stick with a mounted file system is overwritten.
// Usage: ui_screenshots <folder>; writes window.png, source-menu.png, file-menu.png and
// device-question.png there.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <cstdio>

#include "engine/job/device_question.h"
#include "support/safe_device_map.h"
#include "test_devices.h"
#include "ui/qt/Unit1.h"
#include "ui/qt/message_boxes.h"
#include "ui/qt/varnel_application.h"

using namespace varnel;

namespace {

// The window with its title bar drawn by hand, so the picture does not depend on a window
// manager.
QPixmap WithTitleBar(const QPixmap& client, const QString& title) {
    const int bar = 24;
    QPixmap picture(client.width() + 2, client.height() + bar + 1);
    picture.fill(QColor(0x6f, 0x8f, 0xab));
    QPainter painter(&picture);
    painter.drawPixmap(1, bar, client);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    painter.drawText(QRect(8, 0, picture.width() - 16, bar), Qt::AlignVCenter, title);
    painter.drawText(QRect(0, 0, picture.width() - 10, bar), Qt::AlignVCenter | Qt::AlignRight,
                     QString::fromUtf8("—   ✕"));
    return picture;
}

// The window with `menu` opened at `at` and `active` highlighted, saved as `path`; the menu is
// closed again. False when the picture could not be taken.
bool SaveWithMenu(TForm1& form, QMenu& menu, QPoint at, QAction* active, const QString& path) {
    menu.popup(at);
    if (!QTest::qWaitForWindowExposed(&menu)) {
        return false;
    }
    menu.setActiveAction(active);
    QCoreApplication::processEvents();
    QPixmap withMenu = form.grab();
    QPainter painter(&withMenu);
    painter.drawPixmap(form.mapFromGlobal(menu.pos()), menu.grab());
    painter.end();
    const bool saved = WithTitleBar(withMenu, form.windowTitle()).save(path);
    menu.close();
    return saved;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ui_screenshots <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    InstallLoopOnlyDeviceMap();
    varnel::VarnelApplication app(argc, argv);
    TestDevices devices;
    TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        return 1;
    }
    form.Gauge().SetMaxValue(1000);
    form.Gauge().SetProgress(470);
    form.EsTime->setText(QString::fromUtf8("剩余时间: 1 : 23"));
    form.SourcePath = "\\\\.\\PhysicalDrive0";
    form.Edit1->setText(QStringLiteral("PhysicalDrive0"));
    const QPixmap window = WithTitleBar(form.grab(), form.windowTitle());
    if (!window.save(QDir(folder).filePath(QStringLiteral("window.png")))) {
        return 1;
    }

    QTest::mousePress(form.Edit1, Qt::RightButton);
    if (!SaveWithMenu(form, *form.pops, form.Edit1->mapToGlobal(QPoint(40, 12)),
                      form.pops->actions().value(2), QDir(folder).filePath("source-menu.png"))) {
        return 1;
    }

    // The 文件 menu with 写入后校验 checked.
    form.Verify1->setChecked(true);
    QMenuBar* const bar = form.menuBar();
    if (!SaveWithMenu(form, *form.File1,
                      bar->mapToGlobal(bar->actionGeometry(form.File1->menuAction()).bottomLeft()),
                      form.Verify1, QDir(folder).filePath("file-menu.png"))) {
        return 1;
    }
    form.Verify1->setChecked(false);

    // The question as a USB stick with a mounted partition meets it. The facts are made up as
    // the system would give them, under a loop device's name; nothing is probed or opened.
    win::DeviceFacts stick;
    stick.systemName = "/dev/loop7";
    stick.model = "SanDisk Ultra";
    stick.serial = "4C530001231107115432";
    stick.sizeBytes = 15376000000;
    win::MountedFileSystem mounted;
    mounted.device = "/dev/loop7p1";
    mounted.mountPoint = "/media/user/STICK";
    mounted.fsType = "vfat";
    stick.mounts = {mounted};
    const std::unique_ptr<QMessageBox> question =
        varnel::MakeQuestionBox(DeviceQuestion("\\\\.\\PhysicalDrive1", stick));
    question->show();
    if (!QTest::qWaitForWindowExposed(question.get())) {
        return 1;
    }
    if (!WithTitleBar(question->grab(), question->windowTitle())
             .save(QDir(folder).filePath(QStringLiteral("device-question.png")))) {
        return 1;
    }
    return 0;
}
