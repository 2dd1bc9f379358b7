// What a window's job into an image file keeps beside it: the map while the copy is not
// complete and the question before a Start goes on from it, the report, and the hash file that
// 计算校验值 asks for.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/format.h"
#include "fake_toolkit.h"
#include "support/image_files.h"
#include "support/scoped_fault_plan.h"
#include "support/temp_dir.h"
#include "ui/form/main_form.h"
#ifndef _WIN32
#include "support/run_command.h"
#endif

using namespace varnel;

namespace {

constexpr std::int64_t kSourceSize = 3 << 20;

class JobFiles : public ::testing::Test {
  public:
    void SetUp() override {
        form.FormCreate();
        Choose(source);
    }
    // The source `path` and the target image file, as the dialogs choose them.
    void Choose(const std::string& path) {
        form.SourcePath = path;
        form.TargetPath = target;
        form.TargetIsFile = true;
        toolkit.texts[IndexOf(ControlId::Edit1)] = path;
        toolkit.texts[IndexOf(ControlId::Edit2)] = target;
    }
    // Start, with `during` run at the copy's first event processing.
    void Start(const std::function<void()>& during = {}) {
        toolkit.boxes.clear();
        toolkit.onCall = [during, done = false](const std::string& call) mutable {
            if (during && !done && call == "HandlePendingEvents") {
                done = true;
                during();
            }
        };
        form.ButtonClicked(ControlId::Button1);
        toolkit.onCall = {};
    }
    void StoppedCopy() {
        Start([this] { form.ButtonClicked(ControlId::Button2); });
    }
    // A complete copy that could not read the source's sector 2048.
    void CopyWithAnUnreadableSector() {
        FaultPlan plan;
        plan.badReads.push_back({form.SourcePath, 2048 * 512, 2049 * 512});
        const ScopedFaultPlan faults(plan);
        Start();
    }
    std::string Box(std::size_t index) const {
        return index < toolkit.boxes.size() ? toolkit.boxes[index].text : "(no box)";
    }

    TempDir dir;
    const std::string sourceBytes = Pattern(kSourceSize);
    const std::string source = dir.WriteFile("source.img", sourceBytes);
    const std::string target = dir.File("target.img");
    const std::string map = target + ".map";
    FakeToolkit toolkit;
    MainForm form{toolkit};
};

// A map that belongs to this copy brings the question: Yes goes on, No starts anew; with only
// unreadable sectors left, Yes reads just those again. A map of another copy is named, left
// as it is, and nothing is written.
TEST_F(JobFiles, TheQuestionBeforeAStartWithAMap) {
    struct Case {
        const char* name;
        std::function<void(JobFiles&)> before;
        bool yes;
        // The first box of the Start, from the target's length before it.
        std::function<std::string(std::int64_t held)> firstBox;
        std::int64_t writtenByStart;  // -1: what the earlier copy left; -2: nothing written
    };
    const auto question = [](std::int64_t held) {
        return Format("上次的复制在 %d%% 处停止 (源字节 %lld)。是: 继续上次的复制; 否: 重新开始",
                      static_cast<int>(held * 100 / kSourceSize), static_cast<long long>(held));
    };
    const Case cases[] = {
        {"yes", [](JobFiles& j) { j.StoppedCopy(); }, true, question, -1},
        {"no", [](JobFiles& j) { j.StoppedCopy(); }, false, question, kSourceSize},
        {"unreadable only", [](JobFiles& j) { j.CopyWithAnUnreadableSector(); }, true,
         [](std::int64_t) {
             return std::string(
                 "上次的复制已完成, 仍有 1 个扇区无法读取。是: 只重读这些扇区; 否: 重新开始");
         },
         512},
        {"another copy's map",
         [](JobFiles& j) {
             j.Choose(j.dir.WriteFile("other.img", Pattern(kSourceSize, 7)));
             j.StoppedCopy();
             j.Choose(j.source);
         },
         true, [](std::int64_t) { return std::string(); }, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(target);
        std::filesystem::remove(map);
        c.before(*this);
        ASSERT_TRUE(std::filesystem::exists(map));
        const std::string mapBefore = ReadWholeFile(map);
        const std::string imageBefore = ReadWholeFile(target);
        const auto held = static_cast<std::int64_t>(imageBefore.size());
        toolkit.answerYes = c.yes;
        Start();
        toolkit.answerYes = false;
        if (c.writtenByStart == -2) {
            ASSERT_EQ(toolkit.boxes.size(), 1u);
            EXPECT_EQ(toolkit.boxes[0].kind, BoxKind::Message);
            EXPECT_EQ(
                Box(0).rfind("The map \"" + map + "\" belongs to another copy: its source is", 0),
                0u)
                << Box(0);
            EXPECT_NE(Box(0).find("was left as it is and nothing was written"), std::string::npos);
            EXPECT_EQ(ReadWholeFile(map), mapBefore);
            EXPECT_EQ(ReadWholeFile(target), imageBefore);
            continue;
        }
        ASSERT_EQ(toolkit.boxes.size(), 2u);
        EXPECT_EQ(toolkit.boxes[0].kind, BoxKind::Question);
        EXPECT_EQ(Box(0), c.firstBox(held));
        const std::int64_t written = c.writtenByStart == -1 ? kSourceSize - held : c.writtenByStart;
        EXPECT_NE(Box(1).find(Format("\nWritten: %lld bytes", static_cast<long long>(written))),
                  std::string::npos)
            << Box(1);
        EXPECT_TRUE(SameBytes(ReadWholeFile(target), sourceBytes));
        EXPECT_FALSE(std::filesystem::exists(map));  // complete, every sector read
    }
}

// A box that answered itself (the end of the program was requested) decides nothing: the map
// stays and nothing is copied.
TEST_F(JobFiles, AQuestionAnsweredByClosingKeepsTheMap) {
    StoppedCopy();
    const std::string mapBefore = ReadWholeFile(map);
    const std::string imageBefore = ReadWholeFile(target);
    form.QuitRequested();
    Start();
    ASSERT_EQ(toolkit.boxes.size(), 1u);
    EXPECT_TRUE(toolkit.boxes[0].answerAtOnce);
    EXPECT_EQ(ReadWholeFile(map), mapBefore);
    EXPECT_EQ(ReadWholeFile(target), imageBefore);
}

// Unreadable sectors keep the map, and the box says what it is for.
TEST_F(JobFiles, UnreadableSectorsKeepTheMap) {
    CopyWithAnUnreadableSector();
    ASSERT_EQ(toolkit.boxes.size(), 1u);
    EXPECT_NE(Box(0).find("\n1 unreadable sector was written as zeros.\nThe map \"" + map +
                          "\" beside the image is kept: Start with the same source and image "
                          "reads the unreadable sectors again."),
              std::string::npos)
        << Box(0);
    EXPECT_TRUE(std::filesystem::exists(map));
}

// The report beside the image after every copy; with 计算校验值 checked the box shows the
// SHA-256 and the hash file checks the image, and without it an earlier hash file goes.
TEST_F(JobFiles, TheReportAndTheHashFile) {
    const std::string hashFile = target + ".sha256";
    for (const bool hash : {true, false}) {
        SCOPED_TRACE(hash ? "hash" : "no hash");
        toolkit.checked[IndexOf(MenuItemId::Hash1)] = hash;
        Start();
        ASSERT_EQ(toolkit.boxes.size(), 1u);
        const std::string report = ReadWholeFile(target + ".txt");
        EXPECT_NE(report.find("Result:               complete\n"), std::string::npos) << report;
        EXPECT_EQ(std::filesystem::exists(hashFile), hash);
        if (!hash) {
            EXPECT_EQ(Box(0).find("SHA-256"), std::string::npos) << Box(0);
            EXPECT_NE(report.find("SHA-256:              not asked for\n"), std::string::npos);
            continue;
        }
        const std::size_t at = Box(0).find("\nSHA-256: ");
        ASSERT_NE(at, std::string::npos) << Box(0);
        const std::string sha256 = Box(0).substr(at + 10, 64);
        EXPECT_EQ(ReadWholeFile(hashFile), sha256 + "  target.img\n");
        EXPECT_NE(report.find("SHA-256:              " + sha256 + "\n"), std::string::npos);
#ifndef _WIN32
        const ScopedCurrentDir here(dir.Path());
        EXPECT_EQ(RunCommand({"sha256sum", "-c", "target.img.sha256"}).output, "target.img: OK\n");
#endif
    }
}

}  // namespace
