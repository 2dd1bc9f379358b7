// The message box, the question box and the exception box; closing the idle window; the link
// button and Help > About; the timer's tick in the pane EsTime.
#include <gtest/gtest.h>

// The layer's names before the system's header and its macros.
#include "test_window.h"

#include "box_answerer.h"
#include "engine/errors.h"
#include "ui/form/form_texts.h"

using namespace varnel;

// An exception that leaves a handler is shown in the exception box, and the window goes on.
// The box ends the message with a full stop, unless it ends a sentence already: a Chinese
// system message ends in "。".
TEST(Win32Boxes, ExceptionOfAHandlerIsShownAndTheWindowGoesOn) {
    const std::pair<std::string, std::string> cases[] = {
        {"'12a' is not a valid integer value", "'12a' is not a valid integer value."},
        {"Cannot open file \"D:\\a.img\". 找不到文件。",
         "Cannot open file \"D:\\a.img\". 找不到文件。"},
    };
    TestDevices devices;
    for (const auto& [message, shown] : cases) {
        TForm1 form;
        form.Show();
        form.RunFileDialog = [&message](FileDialogKind) -> std::optional<std::string> {
            throw EConvertError(message);
        };
        BoxAnswerer boxes;
        ASSERT_TRUE(BuildAndChoose(form, MenuSide::Source, "Openimage"));
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text, shown);
        EXPECT_EQ(boxes.seen[0].title, varnel::kApplicationTitle);
        EXPECT_TRUE(boxes.seen[0].icon);
        EXPECT_NE(form.Handle(), nullptr);
        EXPECT_TRUE(form.SourcePath.empty());
    }
}

TEST(Win32Boxes, BoxesAnswerEscAndCloseAsTheirSafeChoice) {
    TForm1 form;
    {
        BoxAnswerer boxes;  // Esc
        form.ShowMessage("<b>plain</b> & more");
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text, "<b>plain</b> & more");
    }
    struct Case {
        int answer;
        bool yes;
    };
    for (const Case c : {Case{IDCANCEL, false}, Case{BoxAnswerer::kClose, false}, Case{IDNO, false},
                         Case{IDYES, true}}) {
        BoxAnswerer boxes([&](const SeenBox&) { return c.answer; });
        EXPECT_EQ(form.AskYesNo("overwrite?"), c.yes) << c.answer;
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_TRUE(boxes.seen[0].icon);
        EXPECT_EQ(boxes.seen[0].defaultButton, IDNO);
    }
}

// Closing while idle ends the program at once, with exit code 0.
TEST(Win32Boxes, ClosingWhileIdleEndsTheProgram) {
    for (const bool fromMenu : {false, true}) {
        TForm1 form;
        form.Show();
        if (fromMenu) {
            SendMessageA(form.Handle(), WM_COMMAND,
                         MAKEWPARAM(TForm1::MenuCommand(MenuItemId::Close1), 0), 0);
        } else {
            SendMessageA(form.Handle(), WM_CLOSE, 0, 0);
        }
        EXPECT_EQ(form.Handle(), nullptr) << fromMenu;
        EXPECT_EQ(TakeQuitRequest(), 0) << fromMenu;
    }
}

TEST(Win32Boxes, LinkButtonAndAboutOpenTheMakersPage) {
    TForm1 form;
    form.Show();
    std::vector<std::string> opened;
    form.OpenPage = [&](const char* url) { opened.emplace_back(url); };
    Click(form.Button3);
    SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(TForm1::MenuCommand(MenuItemId::About1), 0),
                 0);
    SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(TForm1::MenuCommand(MenuItemId::Manual1), 0),
                 0);
    EXPECT_EQ(opened, (std::vector<std::string>{varnel::kMakerPageUrl, varnel::kMakerPageUrl}));
    EXPECT_NE(form.Handle(), nullptr);
}

// The tick writes the pane only when the rate is not 0.
TEST(Win32Boxes, TickWritesTheRemainingTimeIntoEsTime) {
    TForm1 form;
    form.Gauge().SetMaxValue(1048576);
    form.TickCount = 9;
    form.Timer1Timer();
    EXPECT_EQ(form.PaneText(0), "");
    form.Gauge().SetProgress(204800);
    form.Timer1Timer();
    EXPECT_EQ(form.TickCount, 11);
    EXPECT_EQ(form.PaneText(0), "剩余时间: 0 : 45");
    EXPECT_EQ(form.EsTimeText(), form.PaneText(0));
}
