// What a job into an image file keeps beside it, in the window: the map and the question before
// a Start goes on from it, the report, and the hash file that 计算校验值 asks for.
#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "box_answerer.h"
#include "menu_items.h"
#include "support/image_files.h"
#include "support/run_command.h"
#include "support/scoped_fault_plan.h"
#include "support/temp_dir.h"
#include "test_devices.h"
#include "ui/qt/Unit1.h"
#include "ui_test_registry.h"

using namespace varnel;

namespace {

constexpr int kSourceSize = 3 << 20;

// A window with a source image file and a target image file chosen through the dialogs.
struct FilesWindow {
    explicit FilesWindow(const TestDevices& devices)
        : source(devices.Path(QStringLiteral("source.img"))),
          target(devices.Path(QStringLiteral("target.img"))),
          map(target + QStringLiteral(".map")) {
        TestDevices::WriteFile(source, sourceBytes);
        form.show();
        Choose(source);
    }
    void Choose(const QString& path) {
        form.RunFileDialog = [this, path](QFileDialog& dialog) {
            return &dialog == form.od ? path : target;
        };
        BuiltItem(form.Edit1, *form.pops, QStringLiteral("Openimage"))->trigger();
        BuiltItem(form.Edit2, *form.popd, QStringLiteral("Saveimage"))->trigger();
    }
    // Start; the boxes are answered by `choose` (Esc when it is empty), and `during` runs at the
    // copy's first event processing.
    std::vector<SeenBox> Start(BoxAnswerer::Chooser choose = {},
                               const std::function<void()>& during = {}) {
        BoxAnswerer boxes(std::move(choose));
        if (during) {
            QTimer::singleShot(0, &form, during);
        }
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        return boxes.seen;
    }
    void StoppedCopy() {
        Start({}, [this] { QTest::mouseClick(form.Button2, Qt::LeftButton); });
    }
    void CopyWithAnUnreadableSector() {
        FaultPlan plan;
        plan.badReads.push_back({form.SourcePath, 2048 * 512, 2049 * 512});
        const ScopedFaultPlan faults(plan);
        Start();
    }

    TForm1 form;
    QByteArray sourceBytes = TestDevices::Pattern(kSourceSize);
    QString source;
    QString target;
    QString map;
};

BoxAnswerer::Chooser Answer(bool yes) {
    return [yes](QMessageBox& box) { return box.button(yes ? QMessageBox::Yes : QMessageBox::No); };
}

}  // namespace

class JobFilesTest : public QObject {
    Q_OBJECT

  private slots:
    // Yes goes on from the map, No starts anew; with only unreadable sectors left, Yes reads
    // them again; a map of another copy is named, left as it is, and nothing is written.
    void theQuestionBeforeAStartWithAMap() {
        struct Case {
            const char* name;
            std::function<void(FilesWindow&)> before;
            bool yes;
            const char* question;  // %1: the percentage, %2: the source byte; empty: no question
            qint64 written;        // by the second Start; -1: the rest after the earlier copy
        };
        const char* stoppedQuestion =
            "上次的复制在 %1% 处停止 (源字节 %2)。是: 继续上次的复制; 否: 重新开始";
        const Case cases[] = {
            {"yes", [](FilesWindow& w) { w.StoppedCopy(); }, true, stoppedQuestion, -1},
            {"no", [](FilesWindow& w) { w.StoppedCopy(); }, false, stoppedQuestion, kSourceSize},
            {"unreadable only", [](FilesWindow& w) { w.CopyWithAnUnreadableSector(); }, true,
             "上次的复制已完成, 仍有 1 个扇区无法读取。是: 只重读这些扇区; 否: 重新开始", 512},
            {"another copy's map",
             [](FilesWindow& w) {
                 const QString other = w.source + QStringLiteral(".other");
                 TestDevices::WriteFile(other, TestDevices::Pattern(kSourceSize / 2));
                 w.Choose(other);
                 w.StoppedCopy();
                 w.Choose(w.source);
             },
             true, "", 0},
        };
        for (const Case& c : cases) {
            TestDevices devices;
            FilesWindow window(devices);
            c.before(window);
            QVERIFY2(QFile::exists(window.map), c.name);
            const QByteArray mapBefore = TestDevices::ReadFile(window.map);
            const QByteArray held = TestDevices::ReadFile(window.target);
            const std::vector<SeenBox> seen = window.Start(Answer(c.yes));
            if (*c.question == '\0') {
                QCOMPARE(seen.size(), std::size_t{1});
                QVERIFY2(seen[0].text.startsWith(QStringLiteral("The map \"%1\" belongs to another "
                                                                "copy: its source is ")
                                                     .arg(window.map)),
                         qPrintable(seen[0].text));
                QCOMPARE(TestDevices::ReadFile(window.map), mapBefore);
                QCOMPARE(TestDevices::ReadFile(window.target), held);
                continue;
            }
            QCOMPARE(seen.size(), std::size_t{2});
            QString question = QString::fromUtf8(c.question);
            if (question.contains(QStringLiteral("%1"))) {
                question = question.arg(held.size() * 100 / kSourceSize).arg(held.size());
            }
            QCOMPARE(seen[0].text, question);
            const qint64 written = c.written == -1 ? kSourceSize - held.size() : c.written;
            QVERIFY2(seen[1].text.contains(QStringLiteral("\nWritten: %1 bytes").arg(written)),
                     qPrintable(seen[1].text));
            QVERIFY2(TestDevices::ReadFile(window.target) == window.sourceBytes, c.name);
            QVERIFY2(!QFile::exists(window.map), c.name);
        }
    }

    // The report after a copy; with 计算校验值 checked the box shows the SHA-256 and the hash file
    // beside the image passes sha256sum -c.
    void theReportAndTheHashFile() {
        TestDevices devices;
        FilesWindow window(devices);
        QVERIFY(window.form.Hash1->isCheckable());
        QVERIFY(!window.form.Hash1->isChecked());
        window.form.Hash1->trigger();
        const std::vector<SeenBox> seen = window.Start();
        QCOMPARE(seen.size(), std::size_t{1});
        const qsizetype at = seen[0].text.indexOf(QStringLiteral("\nSHA-256: "));
        QVERIFY2(at > 0, qPrintable(seen[0].text));
        const QString sha256 = seen[0].text.mid(at + 10, 64);
        QCOMPARE(TestDevices::ReadFile(window.target + QStringLiteral(".sha256")),
                 (sha256 + QStringLiteral("  target.img\n")).toUtf8());
        const QString report =
            QString::fromUtf8(TestDevices::ReadFile(window.target + QStringLiteral(".txt")));
        for (const QString& line :
             {QStringLiteral("Result:               complete\n"),
              QStringLiteral("Source:               %1 (image file)\n").arg(window.source),
              QStringLiteral("Target:               %1 (image file)\n").arg(window.target),
              QStringLiteral("Bytes copied:         3145728 (6144 sectors)\n"),
              QStringLiteral("Unreadable sectors:   0 (written to the image as zeros)\n"),
              QStringLiteral("SHA-256:              %1\n").arg(sha256)}) {
            QVERIFY2(report.contains(line), qPrintable(report));
        }
        const ScopedCurrentDir here(QFileInfo(window.target).absolutePath().toStdString());
        QCOMPARE(RunCommand({"sha256sum", "-c", "target.img.sha256"}).output,
                 std::string("target.img: OK\n"));
    }
};

static const bool registered = RegisterUiTest<JobFilesTest>();

#include "job_files_test.moc"
