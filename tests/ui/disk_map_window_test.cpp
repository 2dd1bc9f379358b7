// The disk-map window: opened by itself beside the main window when a copy meets a bad sector,
// drawn from the copy's map at every tick, and opened again from 文件 > 磁盘地图.
#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <set>

#include "box_answerer.h"
#include "menu_items.h"
#include "support/scoped_fault_plan.h"
#include "test_devices.h"
#include "ui/qt/Unit1.h"
#include "ui/qt/disk_map_window.h"
#include "ui_test_registry.h"

using namespace varnel;

namespace {

// Lets each cell's colour from the picture be compared with QCOMPARE against the engine's colour
// for a state.
QColor ToQColor(Colour colour) {
    return {colour.red, colour.green, colour.blue};
}

// The control under `id` must be a QLabel; static_cast does not check this.
QString LabelText(const DiskMapWindow& window, DiskMapControlId id) {
    return static_cast<const QLabel*>(window.Control(id))->text();
}

}  // namespace

class DiskMapWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void aBadSectorOpensTheDiskMapBesideTheWindow() {
        TestDevices devices;
        TForm1 form;
        form.show();
        DiskMapWindow& diskMap = *form.DiskMapForm;
        QVERIFY(!diskMap.isVisible());
        QCOMPARE(diskMap.windowTitle(), QString::fromUtf8("磁盘地图"));
        // Before any copy, the window exists but is hidden, with its fixed title and client size.
        QCOMPARE(diskMap.size(), QSize(kDiskMapClientWidth, kDiskMapClientHeight));

        const QString source = devices.Path(QStringLiteral("source.img"));
        TestDevices::WriteFile(source, TestDevices::Pattern(8 << 20));
        form.RunFileDialog = [&](QFileDialog& dialog) {
            // od, the open dialog, receives the source; the other dialog, the save dialog,
            // receives target.img.
            return &dialog == form.od ? source : devices.Path(QStringLiteral("target.img"));
        };
        BuiltItem(form.Edit1, *form.pops, QStringLiteral("Openimage"))->trigger();
        BuiltItem(form.Edit2, *form.popd, QStringLiteral("Saveimage"))->trigger();
        FaultPlan plan;
        // One 512-byte sector starting at 5 << 20 = 5242880 bytes fails to read.
        plan.badReads.push_back({form.SourcePath, 5 << 20, (5 << 20) + 512});  // in cell 320
        // The plan applies only while `faults` lives, which covers the whole copy below.
        const ScopedFaultPlan faults(plan);

        // A tick at every event processing of the copy; what the disk map shows meanwhile.
        std::set<SectorState> shown;
        QTimer ticks;
        // With interval 0 the timer fires on each event-loop pass the copy makes, so passing
        // states such as NotTried and NotScraped are caught.
        ticks.setInterval(0);
        // Each tick calls the form's tick handler, then collects every state drawn once the map is
        // visible.
        connect(&ticks, &QTimer::timeout, &form, [&] {
            form.Timer1Ticked();
            if (diskMap.isVisible()) {
                shown.insert(diskMap.View().cells.begin(), diskMap.View().cells.end());
            }
        });
        ticks.start();
        {
            // Answers with Esc any box the copy shows, so the click does not wait on a person.
            BoxAnswerer boxes;
            QTest::mouseClick(form.Button1, Qt::LeftButton);
        }
        ticks.stop();

        QVERIFY(diskMap.isVisible());
        // Beside the window, on whichever side the screen has room.
        QVERIFY2(!diskMap.frameGeometry().intersects(form.frameGeometry()),
                 qPrintable(QStringLiteral("%1 %2")
                                .arg(diskMap.frameGeometry().left())
                                .arg(form.frameGeometry().left())));
        QCOMPARE(diskMap.frameGeometry().top(), form.frameGeometry().top());
        // All four states must have been drawn at some tick during the copy.
        QCOMPARE(shown, (std::set<SectorState>{SectorState::Copied, SectorState::NotScraped,
                                               SectorState::NotTried, SectorState::Unreadable}));
        // After the copy, cell 320 holds the one unreadable sector and every other cell is Copied.
        for (std::size_t cell = 0; cell < kDiskMapCells; ++cell) {
            QCOMPARE(
                diskMap.Picture()->CellColour(cell),
                ToQColor(ColourOf(cell == 320 ? SectorState::Unreadable : SectorState::Copied)));
        }
        QCOMPARE(LabelText(diskMap, DiskMapControlId::UnreadableCount),
                 QString::fromUtf8("无法读取的扇区: 1"));
        // The source is 8 << 20 = 8388608 bytes, so the final position is its end: 100%.
        QCOMPARE(LabelText(diskMap, DiskMapControlId::Position),
                 QString::fromUtf8("位置: 源字节 8388608 (100%)"));
        QCOMPARE(LabelText(diskMap, DiskMapControlId::NotScrapedLabel),
                 QString::fromUtf8("待逐扇区读取"));

        // Closed by the user, it opens again from 文件 > 磁盘地图 with the same picture.
        diskMap.close();
        QVERIFY(!diskMap.isVisible());
        // Reopening from the menu must show the picture as the copy left it.
        form.DiskMap1->trigger();
        QVERIFY(diskMap.isVisible());
        QCOMPARE(diskMap.Picture()->CellColour(320), ToQColor(ColourOf(SectorState::Unreadable)));
    }
};

// Adds the class to the UI test registry at static initialisation.
static const bool registered = RegisterUiTest<DiskMapWindowTest>();

#include "disk_map_window_test.moc"
