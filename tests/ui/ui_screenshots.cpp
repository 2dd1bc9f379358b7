// Draws the pictures of the README: the window, the window with its source menu open, built
// against a device map of temporary files (a volume C: and two disks), the window with its 文件
// menu open, the question before a USB stick with a mounted file system is overwritten, the
// question before a copy goes on from its map, the disk-map window beside the window during the
// copy of a damaged disk, and the box at the end of that copy.
// Usage: ui_screenshots <folder>; writes window.png, source-menu.png, file-menu.png,
// device-question.png, resume-question.png, disk-map.png and job-end.png there.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <algorithm>
#include <cstdio>

#include "engine/job/device_question.h"
#include "pictures/damaged_stick.h"
#include "support/safe_device_map.h"
#include "test_devices.h"
#include "ui/form/job_boxes.h"
#include "ui/qt/Unit1.h"
#include "ui/qt/disk_map_window.h"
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

// Saves a box as the user sees it, with its title bar.
bool SaveBox(QMessageBox& box, const QString& path) {
    box.show();
    if (!QTest::qWaitForWindowExposed(&box)) {
        return false;
    }
    return WithTitleBar(box.grab(), box.windowTitle()).save(path);
}

// The window and the disk-map window beside it, each with its title bar, on one picture.
bool SaveSideBySide(TForm1& form, DiskMapWindow& diskMap, const QString& path) {
    const QPixmap main = WithTitleBar(form.grab(), form.windowTitle());
    const QPixmap side = WithTitleBar(diskMap.grab(), diskMap.windowTitle());
    QPixmap picture(main.width() + 8 + side.width(), std::max(main.height(), side.height()));
    picture.fill(QColor(0xd8, 0xdf, 0xe6));
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, main);
    painter.drawPixmap(main.width() + 8, 0, side);
    painter.end();
    return picture.save(path);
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
    if (!SaveBox(*question, QDir(folder).filePath(QStringLiteral("device-question.png")))) {
        return 1;
    }
    question->hide();

    // The copy of a damaged stick: the question before it goes on from its map, the window
    // with the disk map during it, the box at its end.
    const std::unique_ptr<QMessageBox> resume =
        varnel::MakeQuestionBox(ResumeQuestion(DamagedStickProgress()));
    if (!SaveBox(*resume, QDir(folder).filePath(QStringLiteral("resume-question.png")))) {
        return 1;
    }
    resume->hide();
    form.Edit1->setText(QStringLiteral("PhysicalDrive1 (/dev/sdb, 14.3 GB, SanDisk Ultra)"));
    form.Edit2->setText(QStringLiteral("/home/tech/images/line3-controller.img"));
    form.Gauge().SetProgress(620);
    form.EsTime->setText(QString::fromUtf8("剩余时间: 9 : 41"));
    form.DiskMapForm->SetView(DamagedStickView());
    form.DiskMapForm->Open(form);
    if (!QTest::qWaitForWindowExposed(form.DiskMapForm) ||
        !SaveSideBySide(form, *form.DiskMapForm, QDir(folder).filePath("disk-map.png"))) {
        return 1;
    }
    const std::unique_ptr<QMessageBox> ending =
        varnel::MakeMessageBox(DamagedStickEnding("/home/tech/images/line3-controller.img"));
    if (!SaveBox(*ending, QDir(folder).filePath(QStringLiteral("job-end.png")))) {
        return 1;
    }
    return 0;
}
