// What a job into an image file keeps beside it, in the Windows window: the map and the
// question before a Start goes on from it, the report and the hash file; a field emptied with
// Delete; the disk-map window that a bad sector opens.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

// The layer's names before the system's header and its macros.
#include "platform/image_hash.h"
#include "support/scoped_fault_plan.h"
#include "test_window.h"

#include "box_answerer.h"
#include "engine/format.h"
#include "support/image_files.h"
#include "ui/form/form_texts.h"

using namespace varnel;

namespace {

constexpr std::int64_t kSourceSize = 3 << 20;

std::string Hex(const layer::Sha256::Digest& digest) {
    std::string text;
    for (const win::BYTE byte : digest) {
        text += Format("%02x", byte);
    }
    return text;
}

class FilesWindow : public ::testing::Test {
  public:
    void SetUp() override {
        Write(source, sourceBytes);
        form.Show();
        Choose(source);
    }
    void Choose(const std::string& path) {
        form.RunFileDialog = [this, path](FileDialogKind kind) {
            return std::optional(kind == FileDialogKind::Open ? path : target);
        };
        ASSERT_TRUE(BuildAndChoose(form, MenuSide::Source, "Openimage"));
        ASSERT_TRUE(BuildAndChoose(form, MenuSide::Target, "Saveimage"));
    }
    // Start; the boxes are answered by `chooser` (Esc when it is empty), and `button` is
    // clicked at the copy's first event processing.
    std::vector<SeenBox> Start(BoxAnswerer::Chooser chooser = {}, HWND button = nullptr) {
        BoxAnswerer boxes(std::move(chooser));
        if (button != nullptr) {
            PostMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                         reinterpret_cast<LPARAM>(button));
        }
        Click(form.Button1);
        return boxes.seen;
    }
    void StoppedCopy() { Start({}, form.Button2); }
    void CopyWithAnUnreadableSector() {
        FaultPlan plan;
        plan.badReads.push_back({form.SourcePath, 2048 * 512, 2049 * 512});
        const ScopedFaultPlan faults(plan);
        Start();
    }
    static void Write(const std::string& path, const std::string& bytes) {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }

    TestDevices devices;
    TForm1 form;
    std::string sourceBytes = Pattern(kSourceSize);
    std::string source = devices.Path("source.img");
    std::string target = devices.Path("target.img");
    std::string map = target + ".map";
};

BoxAnswerer::Chooser Answer(bool yes) {
    return
        [yes](const SeenBox& box) { return box.buttons.size() == 2 ? (yes ? IDYES : IDNO) : IDOK; };
}

// Yes goes on from the map, No starts anew; with only unreadable sectors left, Yes reads them
// again; a map of another copy is named, left as it is, and nothing is written.
TEST_F(FilesWindow, TheQuestionBeforeAStartWithAMap) {
    struct Case {
        const char* name;
        std::function<void(FilesWindow&)> before;
        bool yes;
        std::function<std::string(std::int64_t held)> question;  // empty: another copy's map
        std::int64_t written;  // by the second Start; -1: the rest after the earlier copy
    };
    const auto stopped = [](std::int64_t held) {
        return Format("上次的复制在 %d%% 处停止 (源字节 %lld)。是: 继续上次的复制; 否: 重新开始",
                      static_cast<int>(held * 100 / kSourceSize), static_cast<long long>(held));
    };
    const Case cases[] = {
        {"yes", [](FilesWindow& w) { w.StoppedCopy(); }, true, stopped, -1},
        {"no", [](FilesWindow& w) { w.StoppedCopy(); }, false, stopped, kSourceSize},
        {"unreadable only", [](FilesWindow& w) { w.CopyWithAnUnreadableSector(); }, true,
         [](std::int64_t) {
             return std::string(
                 "上次的复制已完成, 仍有 1 个扇区无法读取。是: 只重读这些扇区; 否: 重新开始");
         },
         512},
        {"another copy's map",
         [](FilesWindow& w) {
             const std::string other = w.devices.Path("other.img");
             Write(other, Pattern(kSourceSize / 2, 5));
             w.Choose(other);
             w.StoppedCopy();
             w.Choose(w.source);
         },
         true,
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(target.c_str());
        std::remove(map.c_str());
        c.before(*this);
        const std::string mapBefore = ReadWholeFile(map);
        ASSERT_FALSE(mapBefore.empty());
        const std::string held = ReadWholeFile(target);
        const std::vector<SeenBox> seen = Start(Answer(c.yes));
        if (!c.question) {
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].text.rfind("The map \"" + map +
                                             "\" belongs to another copy: its "
                                             "source is ",
                                         0),
                      0u)
                << seen[0].text;
            EXPECT_EQ(ReadWholeFile(map), mapBefore);
            EXPECT_EQ(ReadWholeFile(target), held);
            continue;
        }
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].text, c.question(static_cast<std::int64_t>(held.size())));
        const std::int64_t written =
            c.written == -1 ? kSourceSize - static_cast<std::int64_t>(held.size()) : c.written;
        EXPECT_NE(
            seen[1].text.find(Format("\nWritten: %lld bytes", static_cast<long long>(written))),
            std::string::npos)
            << seen[1].text;
        EXPECT_TRUE(SameBytes(ReadWholeFile(target), sourceBytes));
        EXPECT_TRUE(ReadWholeFile(map).empty());  // removed: every sector read
    }
}

// The report after a copy; with 计算校验值 checked the box shows the SHA-256 of the image and
// the hash file beside it holds it in the format of sha256sum.
TEST_F(FilesWindow, TheReportAndTheHashFile) {
    SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(TForm1::MenuCommand(MenuItemId::Hash1), 0),
                 0);
    const std::vector<SeenBox> seen = Start();
    ASSERT_EQ(seen.size(), 1u);
    layer::Sha256 hash;
    layer::Sha256::Digest digest{};
    ASSERT_TRUE(hash.Update(sourceBytes.data(), sourceBytes.size()));
    ASSERT_TRUE(hash.Finish(&digest));
    const std::string sha256 = Hex(digest);
    EXPECT_NE(seen[0].text.find("\nSHA-256: " + sha256), std::string::npos) << seen[0].text;
    EXPECT_EQ(ReadWholeFile(target + ".sha256"), sha256 + "  target.img\n");
    const std::string report = ReadWholeFile(target + ".txt");
    for (const std::string& line :
         {std::string("Result:               complete\n"),
          "Source:               " + source + " (image file)\n",
          "Target:               " + target + " (image file)\n",
          std::string("Unreadable sectors:   0 (written to the image as zeros)\n"),
          "SHA-256:              " + sha256 + "\n"}) {
        EXPECT_NE(report.find(line), std::string::npos) << line << report;
    }
}

// A field emptied with Delete clears its choice: Start warns and ends without opening or
// writing anything, and so does the next Start.
TEST_F(FilesWindow, AFieldEmptiedWithDeleteEndsTheJobAfterTheWarning) {
    Write(target, "before");
    SetFocus(form.Edit1);
    SendMessageA(form.Edit1, EM_SETSEL, 0, -1);
    SendMessageA(form.Edit1, WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(TextOf(form.Edit1), "");
    EXPECT_TRUE(form.SourcePath.empty());
    for (int start = 0; start < 2; ++start) {
        const std::vector<SeenBox> seen = Start();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, "数据源或者数据目标没有填写!");
    }
    EXPECT_EQ(ReadWholeFile(target), "before");
    EXPECT_TRUE(ReadWholeFile(target + ".txt").empty());
}

// A bad sector opens the disk-map window beside the main window; at the end it shows the one
// unreadable sector among copied ones. Closed, it opens again from 文件 > 磁盘地图.
TEST_F(FilesWindow, ABadSectorOpensTheDiskMapBesideTheWindow) {
    DiskMapWindow& diskMap = form.DiskMap();
    EXPECT_FALSE(IsWindowVisible(diskMap.Handle()));
    EXPECT_EQ(TextOf(diskMap.Handle()), "磁盘地图");
    const std::int64_t bad = 2 << 20;  // in cell 341 of the 3 MiB source
    FaultPlan plan;
    plan.badReads.push_back({form.SourcePath, bad, bad + 512});
    {
        const ScopedFaultPlan faults(plan);
        Start();
    }
    EXPECT_TRUE(IsWindowVisible(diskMap.Handle()));
    RECT mapFrame;
    RECT mainFrame;
    GetWindowRect(diskMap.Handle(), &mapFrame);
    GetWindowRect(form.Handle(), &mainFrame);
    EXPECT_TRUE(mapFrame.left >= mainFrame.right || mapFrame.right <= mainFrame.left);
    EXPECT_EQ(mapFrame.top, mainFrame.top);
    const std::size_t badCell = static_cast<std::size_t>(4096 * kDiskMapCells / 6144);
    ASSERT_EQ(diskMap.View().cells.size(), kDiskMapCells);
    for (std::size_t cell = 0; cell < kDiskMapCells; ++cell) {
        EXPECT_EQ(diskMap.View().cells[cell],
                  cell == badCell ? SectorState::Unreadable : SectorState::Copied)
            << cell;
    }
    EXPECT_EQ(TextOf(diskMap.Control(DiskMapControlId::UnreadableCount)), "无法读取的扇区: 1");
    EXPECT_EQ(TextOf(diskMap.Control(DiskMapControlId::Position)), "位置: 源字节 3145728 (100%)");

    SendMessageA(diskMap.Handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindowVisible(diskMap.Handle()));
    SendMessageA(form.Handle(), WM_COMMAND,
                 MAKEWPARAM(TForm1::MenuCommand(MenuItemId::DiskMap1), 0), 0);
    EXPECT_TRUE(IsWindowVisible(diskMap.Handle()));
}

}  // namespace
