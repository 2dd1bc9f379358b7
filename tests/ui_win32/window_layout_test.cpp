// The window as it opens: its controls with their classes, texts, places and states, the tab
// order, the menu bar, the title, the font and the frame.
#include <gtest/gtest.h>

#include <vector>

#include "test_window.h"
#include "ui/form/form_texts.h"

using namespace varnel;

namespace {

// Each row names a control and reaches its window through a pointer to a TForm1 member, so one
// table serves every freshly built form; the name feeds SCOPED_TRACE, so a failed expectation says
// which control it was.
struct Control {
    const char* name;
    HWND TForm1::*control;
    const char* windowClass;
    const char* text;
    int left, top, width, height;  // in the parent's client area at 96 dpi
};

// Every row must be visible and enabled, because ExpectLaidOut checks both for each row. The
// hidden Panel1, Begsec and Secradio are therefore left out and are checked in
// HiddenPanelHoldsTheJobSettings.
const Control kControls[] = {
    {"Button1", &TForm1::Button1, "Button", "开始", 80, 184, 75, 25},
    {"Button2", &TForm1::Button2, "Button", "停止", 304, 184, 75, 25},
    {"GroupBox1", &TForm1::GroupBox1, "Button", "数据源", 8, 8, 433, 129},
    {"Label1", &TForm1::Label1, "Static", "源数据:", 24, 72, 81, 13},
    {"Edit1", &TForm1::Edit1, "Edit", "", 88, 68, 337, 20},
    {"Button3", &TForm1::Button3, "Button", "损坏工控机维修以及恢复,联系我们", 80, 232, 297, 25},
    {"Button4", &TForm1::Button4, "Button", "暂停", 192, 184, 75, 25},
    {"RzStatusBar1", &TForm1::RzStatusBar1, "msctls_statusbar32", "", 0, 325, 457, 19},
    {"gg", &TForm1::gg, "VarnelGauge", "0%", 24, 280, 409, 25},
    {"Label2", &TForm1::Label2, "Static", "数据目标:", 24, 155, 113, 13},
    {"Edit2", &TForm1::Edit2, "Edit", "", 88, 152, 337, 20},
};

// MulDiv multiplies before it divides and rounds to the nearest integer. At 120 dpi, 75 becomes
// 93.75 and rounds to 94, and 25 becomes 31.25 and rounds to 31.
int Scaled(const TForm1& form, int designed) {
    return MulDiv(designed, form.Dpi(), 96);
}

// Steps forward from Button1 and records each stop until the walk comes back to Button1. If the
// walk never comes back, the list stops growing after ten entries.
std::vector<HWND> TabOrder(const TForm1& form) {
    std::vector<HWND> order;
    HWND control = form.Button1;
    for (int i = 0; i < 10; ++i) {
        control = GetNextDlgTabItem(form.Handle(), control, FALSE);
        order.push_back(control);
        // Button1 is pushed before the break, so a closed cycle ends with Button1, as the expected
        // order in TabOrderPassesOverDisabledControls shows.
        if (control == form.Button1) {
            break;
        }
    }
    return order;
}

// Every control at its place, scaled to the screen's setting; texts, classes and states.
void ExpectLaidOut(const TForm1& form) {
    for (const Control& c : kControls) {
        const HWND control = form.*c.control;
        SCOPED_TRACE(c.name);
        // An ASSERT in a helper returns only from the helper, so a missing control skips the
        // remaining rows and the client-area and font checks rather than calling into a null
        // window.
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(ClassOf(control), c.windowClass);
        EXPECT_EQ(TextOf(control), c.text);
        EXPECT_TRUE(IsWindowVisible(control));
        EXPECT_TRUE(IsWindowEnabled(control));
        const RECT place = PlaceOf(control);
        EXPECT_EQ(place.left, Scaled(form, c.left));
        EXPECT_EQ(place.top, Scaled(form, c.top));
        // Sizes are compared as differences of edges, each scaled on its own. At 120 dpi, Edit1's
        // width of 337 must be 421, which is 421.25 rounded.
        EXPECT_EQ(place.right - place.left, Scaled(form, c.width));
        EXPECT_EQ(place.bottom - place.top, Scaled(form, c.height));
    }
    RECT client;
    GetClientRect(form.Handle(), &client);
    // The client area is 457 by 344 at 96 dpi. That is the status bar's width, and its top of 325
    // plus its height of 19.
    EXPECT_EQ(client.right, Scaled(form, 457));
    EXPECT_EQ(client.bottom, Scaled(form, 344));
    LOGFONTA font{};
    // WM_GETFONT yields NULL for a control that uses the system font. GetObjectA then returns 0,
    // so the assertion also catches an edit left without its own font.
    const auto handle = reinterpret_cast<HFONT>(SendMessageA(form.Edit1, WM_GETFONT, 0, 0));
    ASSERT_NE(GetObjectA(handle, sizeof font, &font), 0);
    EXPECT_STREQ(font.lfFaceName, "SimSun");
    // A negative lfHeight is a character height in pixels, so the font must be -12 at 96 dpi and
    // -18 at 144 dpi.
    EXPECT_EQ(font.lfHeight, -Scaled(form, 12));
}

}  // namespace

TEST(Win32Window, ControlsLieAtTheirPlacesWithTheirTexts) {
    TForm1 form;
    form.Show();
    ExpectLaidOut(form);
}

// Moved to a screen of another setting, the window is laid out anew for it.
TEST(Win32Window, LaidOutAgainForAScreenOfAnotherSetting) {
    TForm1 form;
    form.Show();
    // The sequence ends at 96, so the last pass checks that going back restores the original
    // layout exactly.
    for (const int dpi : {120, 144, 96}) {
        SCOPED_TRACE(dpi);
        RECT suggested;
        GetWindowRect(form.Handle(), &suggested);
        // The new dpi goes in both words of wParam, and lParam points to the suggested window
        // rectangle; handing back the current rectangle keeps the window where it is. SendMessageA
        // returns only after the form has handled the change.
        SendMessageA(form.Handle(), 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&suggested));
        ASSERT_EQ(form.Dpi(), dpi);
        ExpectLaidOut(form);
    }
}

TEST(Win32Window, OpensIdleWithTitleFocusGaugeAndPanes) {
    TForm1 form;
    form.Show();
    EXPECT_EQ(TextOf(form.Handle()), varnel::kApplicationTitle);
    EXPECT_EQ(GetFocus(), form.Button1);
    EXPECT_EQ(form.Gauge().Text(), "0%");
    EXPECT_EQ(form.PaneText(0), "");
    EXPECT_EQ(form.NoticeText(), varnel::kMakerNotice);
    EXPECT_FALSE(form.Timer1Active());
    EXPECT_EQ(form.DriveStem, "PhysicalDrive");
    EXPECT_EQ(form.DevicePrefix, "\\\\.\\");
    EXPECT_TRUE(form.SourcePath.empty());
    EXPECT_TRUE(form.TargetPath.empty());
    EXPECT_FALSE(form.TargetIsFile);
    EXPECT_EQ(form.TickCount, 0);
    // GetMenuItemCount returns -1 for an invalid handle, so a count of 0 also shows that both
    // popup menus exist and are empty.
    EXPECT_EQ(GetMenuItemCount(form.pops), 0);
    EXPECT_EQ(GetMenuItemCount(form.popd), 0);
}

// The job settings are there for the job and never shown: 512-byte sectors from byte 0.
TEST(Win32Window, HiddenPanelHoldsTheJobSettings) {
    TForm1 form;
    form.Show();
    EXPECT_FALSE(IsWindowVisible(form.Panel1));
    EXPECT_FALSE(IsWindowVisible(form.Begsec));
    EXPECT_EQ(TextOf(form.Begsec), "0");
    EXPECT_EQ(TextOf(form.Secradio), "扇区大小:");
    const JobInputs inputs = form.ReadJobInputs();
    EXPECT_EQ(inputs.SectorSize, 512);
    EXPECT_EQ(inputs.StartText, "0");
}

TEST(Win32Window, FixedFrameWithoutMaximise) {
    TForm1 form;
    // The style is read without Show, so it is already fixed when the form is constructed.
    const LONG style = GetWindowLongA(form.Handle(), GWL_STYLE);
    EXPECT_EQ(style & WS_THICKFRAME, 0);
    EXPECT_EQ(style & WS_MAXIMIZEBOX, 0);
    EXPECT_NE(style & WS_MINIMIZEBOX, 0);
    EXPECT_NE(style & WS_SYSMENU, 0);
}

TEST(Win32Window, MenuBarHasNoAccessLetters) {
    TForm1 form;
    // Captions must match exactly, so an ampersand marking an access letter would fail; "-" is the
    // separator's entry.
    EXPECT_EQ(CaptionsOf(form.MainMenu1), (std::vector<std::string>{"文件", "帮助"}));
    EXPECT_EQ(CaptionsOf(form.File1),
              (std::vector<std::string>{"写入后校验", "计算校验值 (SHA-256)", "磁盘地图", "关闭"}));
    EXPECT_EQ(CaptionsOf(form.Help1), (std::vector<std::string>{"帮助文档", "-", "关于"}));
}

// 写入后校验 and 计算校验值 start unchecked; each click turns one over, and Start reads it.
TEST(Win32Window, CheckItemsAreCheckedByTheirClick) {
    struct Case {
        MenuItemId item;
        bool JobInputs::*input;
    };
    for (const Case& c : {Case{MenuItemId::Verify1, &JobInputs::Verify},
                          Case{MenuItemId::Hash1, &JobInputs::Hash}}) {
        SCOPED_TRACE(MenuItem(c.item).name);
        // A fresh form for each item keeps Verify's state from carrying into Hash.
        TForm1 form;
        EXPECT_FALSE(form.ReadJobInputs().*c.input);
        for (const bool checked : {true, false}) {
            // High word 0 is the notification code a menu sends, and lParam 0 means no control
            // sent it.
            SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(TForm1::MenuCommand(c.item), 0), 0);
            EXPECT_EQ((GetMenuState(form.File1, TForm1::MenuCommand(c.item), MF_BYCOMMAND) &
                       MF_CHECKED) != 0,
                      checked);
            EXPECT_EQ(form.ReadJobInputs().*c.input, checked);
        }
    }
}

TEST(Win32Window, TabOrderPassesOverDisabledControls) {
    TForm1 form;
    form.Show();
    EXPECT_EQ(TabOrder(form), (std::vector<HWND>{form.Button2, form.Edit1, form.Button3,
                                                 form.Button4, form.Edit2, form.Button1}));
    // During a job only Stop, the link button and Pause take the focus; the focus leaves Start.
    SetFocus(form.Button1);
    // Besides disabling the inputs, DisableControls starts Timer1 and moves the focus off Start to
    // Stop.
    form.DisableControls();
    EXPECT_FALSE(IsWindowEnabled(form.Button1));
    EXPECT_FALSE(IsWindowEnabled(form.Edit1));
    EXPECT_FALSE(IsWindowEnabled(form.Edit2));
    EXPECT_FALSE(IsWindowEnabled(form.Secradio));
    EXPECT_FALSE(IsWindowEnabled(form.Begsec));
    EXPECT_TRUE(form.Timer1Active());
    EXPECT_EQ(GetFocus(), form.Button2);
    std::vector<HWND> order;
    HWND control = form.Button2;
    // Three steps from Button2 bring the walk back to Button2, so exactly three tab stops remain
    // enabled.
    for (int i = 0; i < 3; ++i) {
        control = GetNextDlgTabItem(form.Handle(), control, FALSE);
        order.push_back(control);
    }
    EXPECT_EQ(order, (std::vector<HWND>{form.Button3, form.Button4, form.Button2}));
    form.EnableControls();
    EXPECT_TRUE(IsWindowEnabled(form.Button1));
    EXPECT_FALSE(form.Timer1Active());
}

// Enter presses the focused button, as Space does; Esc presses nothing.
TEST(Win32Window, EnterPressesTheFocusedButton) {
    TForm1 form;
    form.Show();
    SetFocus(form.Button4);
    // Escape comes first because nothing resets the pause flag between passes. With Return first,
    // the Escape pass would still see it set.
    for (const WPARAM key : {WPARAM{VK_ESCAPE}, WPARAM{VK_RETURN}}) {
        PostMessageA(form.Button4, WM_KEYDOWN, key, 1);
        // 0xC0000001 sets the previous-state and transition bits with a repeat count of 1, as a
        // real key release carries.
        PostMessageA(form.Button4, WM_KEYUP, key, 0xC0000001);
        // Posted messages are only delivered once the form pumps its queue.
        form.ProcessMessages();
        EXPECT_EQ(form.PauseRequested(), key == VK_RETURN);
        EXPECT_FALSE(form.StopRequested());
    }
}
