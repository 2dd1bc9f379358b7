// Jobs run from the window: a whole copy into a new image file, the empty-field warning, Stop
// and Pause clicked during the copy, closing the window during a job, a failing source shown
// in the exception box, and the question before a disk is overwritten.
#include <gtest/gtest.h>

// The layer's names before the system's header and its macros.
#include "test_window.h"

#include "box_answerer.h"
#include "support/image_files.h"
#include "ui/form/form_texts.h"

using namespace varnel;

namespace {

const std::string kComplete = "Disk image complete!";

// The first line of a box's text: the ending's own, before the lines the window adds.
std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

std::vector<std::string> FirstLines(const std::vector<std::string>& texts) {
    std::vector<std::string> lines;
    for (const std::string& text : texts) {
        lines.push_back(FirstLine(text));
    }
    return lines;
}

// A shown window with the source image file chosen through od and the target through sd (or
// the target menu's item `targetItem`).
class JobWindow : public ::testing::Test {
  protected:
    void Choose(std::size_t sourceSize, const std::string& targetItem = "Saveimage") {
        sourceBytes = Pattern(sourceSize);
        WriteWholeFile(source, sourceBytes);
        form.Show();
        form.RunFileDialog = [this](FileDialogKind kind) {
            return std::optional(kind == FileDialogKind::Open ? source : target);
        };
        ASSERT_TRUE(BuildAndChoose(form, MenuSide::Source, "Openimage"));
        ASSERT_TRUE(BuildAndChoose(form, MenuSide::Target, targetItem));
    }
    // Queues a click on `button` (or another message) for the copy loop's first event
    // processing.
    void DuringCopy(HWND button) {
        PostMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
    }
    static void WriteWholeFile(const std::string& path, const std::string& bytes) {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    void ExpectIdle() {
        EXPECT_TRUE(IsWindowEnabled(form.Button1));
        EXPECT_TRUE(IsWindowEnabled(form.Edit1));
        EXPECT_TRUE(IsWindowEnabled(form.Edit2));
        EXPECT_FALSE(form.Timer1Active());
        EXPECT_EQ(form.Gauge().Progress(), 0);
        EXPECT_EQ(TextOf(form.gg), "0%");
    }

    TestDevices devices;
    TForm1 form;
    std::string source = devices.Path("source.img");
    std::string target = devices.Path("target.img");
    std::string sourceBytes;
};

}  // namespace

TEST_F(JobWindow, StartCopiesTheSourceIntoANewImageFile) {
    Choose(3 << 20);
    BoxAnswerer boxes;
    Click(form.Button1);
    ASSERT_EQ(FirstLines(boxes.Texts()), std::vector{kComplete});
    EXPECT_EQ(boxes.seen[0].text.rfind(
                  kComplete + "\nTarget: " + target + "\nWritten: 3145728 bytes (3.0 MB) in ", 0),
              0u)
        << boxes.seen[0].text;
    const SeenBox& box = boxes.seen[0];
    EXPECT_EQ(box.title, varnel::kApplicationTitle);
    EXPECT_FALSE(box.icon);
    EXPECT_EQ(box.buttons.size(), 1u);
    EXPECT_EQ(box.defaultButton, IDOK);
    EXPECT_TRUE(box.ownerDisabled);
    EXPECT_TRUE(ReadWholeFile(target) == sourceBytes);
    ExpectIdle();
    EXPECT_EQ(GetFocus(), form.Button1);

    // The same job again empties the file before it writes it.
    WriteWholeFile(target, std::string(5 << 20, 'x'));
    Click(form.Button1);
    EXPECT_TRUE(ReadWholeFile(target) == sourceBytes);
}

TEST_F(JobWindow, EmptyFieldsDrawTheWarningOnly) {
    form.Show();
    BoxAnswerer boxes;
    Click(form.Button1);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"数据源或者数据目标没有填写!"});
    ExpectIdle();
}

TEST_F(JobWindow, StopEndsTheCopyEarly) {
    Choose(3 << 20);
    BoxAnswerer boxes;
    DuringCopy(form.Button2);
    Click(form.Button1);
    const std::string written = ReadWholeFile(target);
    ASSERT_GT(written.size(), 0u);
    ASSERT_LT(written.size(), sourceBytes.size());
    EXPECT_EQ(sourceBytes.compare(0, written.size(), written), 0);
    const std::string size = std::to_string(written.size());
    EXPECT_EQ(FirstLines(boxes.Texts()),
              std::vector{"Stopped at source byte " + size + "; " + size +
                          " bytes were written to \"" + target + "\"."});
    ExpectIdle();
}

TEST_F(JobWindow, PauseHoldsTheCopyUntilTheBoxIsDismissed) {
    Choose(3 << 20);
    BoxAnswerer boxes;
    DuringCopy(form.Button4);
    Click(form.Button1);
    EXPECT_EQ(FirstLines(boxes.Texts()), (std::vector<std::string>{"继续...", kComplete}));
    EXPECT_TRUE(ReadWholeFile(target) == sourceBytes);
}

// Closed during a job (or the end of the program requested otherwise): the copy goes on, the
// pause box closes by itself, and the box at the end (complete, or stopped by Stop meanwhile)
// waits for the user; then the window goes and the program ends with exit code 0. A stopped
// copy leaves its map beside the partial image.
TEST_F(JobWindow, EndRequestedDuringAJobShowsTheEndingBoxBeforeTheProgramEnds) {
    for (const bool quitRequest : {false, true}) {
        const bool stop = quitRequest;
        SCOPED_TRACE(quitRequest ? "quit request, Stop" : "close");
        TForm1 window;
        window.RunFileDialog = [this](FileDialogKind kind) {
            return std::optional(kind == FileDialogKind::Open ? source : target);
        };
        std::remove((target + ".map").c_str());
        WriteWholeFile(source, sourceBytes = Pattern(3 << 20));
        window.Show();
        ASSERT_TRUE(BuildAndChoose(window, MenuSide::Source, "Openimage"));
        ASSERT_TRUE(BuildAndChoose(window, MenuSide::Target, "Saveimage"));
        BoxAnswerer boxes(
            [](const SeenBox& box) { return box.text == "继续..." ? BoxAnswerer::kLeave : IDOK; });
        if (quitRequest) {
            PostQuitMessage(0);
        } else {
            PostMessageA(window.Handle(), WM_CLOSE, 0, 0);
        }
        for (const ControlId button : {ControlId::Button4, ControlId::Button2}) {
            if (button == ControlId::Button4 || stop) {
                PostMessageA(window.Handle(), WM_COMMAND,
                             MAKEWPARAM(TForm1::ControlCommand(button), BN_CLICKED), 0);
            }
        }
        Click(window.Button1);
        // The pause box, unless Stop came first, and the box at the end.
        EXPECT_EQ(boxes.appeared, stop ? 1 : 2);
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(
            FirstLine(boxes.seen[0].text).rfind(stop ? "Stopped at source byte " : kComplete, 0),
            0u)
            << boxes.seen[0].text;
        EXPECT_EQ(ReadWholeFile(target) == sourceBytes, !stop);
        EXPECT_EQ(ReadWholeFile(target + ".map").empty(), !stop);
        EXPECT_EQ(window.Handle(), nullptr);
        EXPECT_EQ(TakeQuitRequest(), 0);
    }
}

// Closing the program never says Yes to overwriting a disk.
TEST_F(JobWindow, ClosingAnswersNoToOverwritingADisk) {
    Choose(1 << 20, "PhysicalDrive1x");
    BoxAnswerer boxes([](const SeenBox&) { return BoxAnswerer::kLeave; });
    PostMessageA(form.Handle(), WM_CLOSE, 0, 0);
    Click(form.Button1);
    EXPECT_EQ(boxes.appeared, 1);  // the question
    EXPECT_EQ(ReadWholeFile(devices.Disk1()), std::string(4 << 20, '\0'));
    EXPECT_EQ(form.Handle(), nullptr);
    EXPECT_EQ(TakeQuitRequest(), 0);
}

TEST_F(JobWindow, YesToTheQuestionOverwritesTheDisk) {
    Choose(1 << 20, "PhysicalDrive1x");
    BoxAnswerer boxes([](const SeenBox& box) { return box.buttons.size() == 2 ? IDYES : IDOK; });
    Click(form.Button1);
    ASSERT_EQ(boxes.seen.size(), 2u);
    const SeenBox& question = boxes.seen[0];
    EXPECT_EQ(question.title, varnel::kApplicationTitle);
    EXPECT_EQ(question.defaultButton, IDNO);
    EXPECT_TRUE(question.text.find("\\\\.\\PhysicalDrive1") != std::string::npos) << question.text;
    EXPECT_EQ(FirstLine(boxes.seen[1].text), kComplete);
    EXPECT_EQ(ReadWholeFile(devices.Disk1()).substr(0, sourceBytes.size()), sourceBytes);
}

TEST_F(JobWindow, NoToTheQuestionLeavesTheDisk) {
    Choose(1 << 20, "PhysicalDrive1x");
    BoxAnswerer boxes;  // Esc answers No
    Click(form.Button1);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(ReadWholeFile(devices.Disk1()), std::string(4 << 20, '\0'));
    ExpectIdle();
}

TEST_F(JobWindow, ASourceThatCannotBeOpenedShowsTheExceptionBox) {
    Choose(1 << 20);
    std::remove(source.c_str());
    BoxAnswerer boxes;
    Click(form.Button1);
    ASSERT_EQ(boxes.seen.size(), 1u);
    const SeenBox& box = boxes.seen[0];
    EXPECT_TRUE(box.icon);
    EXPECT_EQ(box.title, varnel::kApplicationTitle);
    EXPECT_EQ(box.buttons.size(), 1u);
    EXPECT_EQ(box.text.rfind("Cannot open file \"", 0), 0u) << box.text;
    EXPECT_EQ(box.text.back(), '.');
    EXPECT_EQ(ReadWholeFile(target), "");
    ExpectIdle();
}
