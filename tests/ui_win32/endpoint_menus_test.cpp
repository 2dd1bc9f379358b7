// The source and target menus: built on a right-button press in their field, their items in
// order, what choosing an item (or answering a file dialog) stores in the window, and the
// fields refusing typed characters.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

// With the layer's device map and temporary folders, before the system's header.
#include "test_window.h"

#include "box_answerer.h"

using namespace varnel;

namespace {

std::vector<std::string> NamesOf(const std::vector<MenuEntry>& entries) {
    std::vector<std::string> names;
    for (const MenuEntry& entry : entries) {
        names.push_back(entry.kind == MenuEntry::Kind::Separator ? "-" : entry.name);
    }
    return names;
}

std::vector<std::string> CaptionsOf(const std::vector<MenuEntry>& entries) {
    std::vector<std::string> captions;
    for (const MenuEntry& entry : entries) {
        captions.push_back(entry.kind == MenuEntry::Kind::Separator ? "-" : entry.caption);
    }
    return captions;
}

thread_local bool menuSeen = false;

void CALLBACK CloseMenu(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    const HWND menu = FindWindowA("#32768", nullptr);
    menuSeen = menu != nullptr && IsWindowVisible(menu);
    EndMenu();
}

// The context-menu key (or Shift+F10) in the field: true when a menu opened.
bool ContextMenuKeyOpensAMenu(HWND field) {
    menuSeen = false;
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, CloseMenu);
    SendMessageA(field, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(field), -1);
    KillTimer(nullptr, timer);  // when no menu opened
    return menuSeen;
}

}  // namespace

TEST(Win32EndpointMenus, RightPressBuildsEachMenu) {
    TestDevices devices;
    TForm1 form;
    form.Show();
    struct Menu {
        HWND field;
        HMENU menu;
        const std::vector<MenuEntry>& entries;
        std::vector<std::string> names;
        const char* first;
    };
    const Menu menus[] = {
        {form.Edit1,
         form.pops,
         form.Entries(MenuSide::Source),
         {"Openimage", "-", "C", "-", "PhysicalDrive0", "PhysicalDrive1"},
         "打开磁盘镜像"},
        {form.Edit2,
         form.popd,
         form.Entries(MenuSide::Target),
         {"Saveimage", "-", "Cx", "-", "PhysicalDrive0x", "PhysicalDrive1x"},
         "保存为镜像文件"},
    };
    for (const Menu& m : menus) {
        SCOPED_TRACE(m.first);
        // A left or middle press only lets pending events be processed: here a click on Pause.
        for (const UINT press : {WM_LBUTTONDOWN, WM_MBUTTONDOWN}) {
            form.PauseRequested() = false;
            PostMessageA(form.Handle(), WM_COMMAND,
                         MAKEWPARAM(TForm1::ControlCommand(ControlId::Button4), BN_CLICKED),
                         reinterpret_cast<LPARAM>(form.Button4));
            SendMessageA(m.field, press, 0, MAKELPARAM(5, 5));
            SendMessageA(m.field, press + 1, 0, MAKELPARAM(5, 5));
            EXPECT_TRUE(form.PauseRequested());
        }
        EXPECT_EQ(GetMenuItemCount(m.menu), 0);
        RightPress(m.field);
        EXPECT_EQ(NamesOf(m.entries), m.names);
        EXPECT_EQ(varnel::CaptionsOf(m.menu), CaptionsOf(m.entries));
        EXPECT_EQ(varnel::CaptionsOf(m.menu).at(0), m.first);
        const std::string disk = varnel::CaptionsOf(m.menu).at(4);
        EXPECT_EQ(disk.rfind("HD0, ", 0), 0u) << disk;
        EXPECT_TRUE(disk.ends_with(", [0GB] (1.0 MB)")) << disk;
        // A rebuild replaces the items.
        RightPress(m.field);
        EXPECT_EQ(GetMenuItemCount(m.menu), 6);
    }
    EXPECT_EQ(varnel::CaptionsOf(form.pops).at(5), varnel::CaptionsOf(form.popd).at(5));
}

TEST(Win32EndpointMenus, ItemsStoreWhatTheyChoose) {
    struct Case {
        MenuSide side;
        const char* item;
        std::optional<std::string> dialogAnswer;
        const char* path;
        const char* field;
    };
    const Case cases[] = {
        {MenuSide::Source, "Openimage", "D:\\img\\a.img", "D:\\img\\a.img", "D:\\img\\a.img"},
        {MenuSide::Source, "C", std::nullopt, "\\\\.\\C:", "C:"},
        // The field names the disk as its item does: by its size here, where a file stands in.
        {MenuSide::Source, "PhysicalDrive1", std::nullopt, "\\\\.\\PhysicalDrive1",
         "PhysicalDrive1 (4.0 MB)"},
        // A name typed without extension is stored as typed.
        {MenuSide::Target, "Saveimage", "D:\\img\\b", "D:\\img\\b", "D:\\img\\b"},
        {MenuSide::Target, "Cx", std::nullopt, "\\\\.\\C:", "C:"},
        {MenuSide::Target, "PhysicalDrive0x", std::nullopt, "\\\\.\\PhysicalDrive0",
         "PhysicalDrive0 (1.0 MB)"},
    };
    TestDevices devices;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        TForm1 form;
        std::vector<FileDialogKind> dialogs;
        form.RunFileDialog = [&](FileDialogKind kind) {
            dialogs.push_back(kind);
            return c.dialogAnswer;
        };
        ASSERT_TRUE(BuildAndChoose(form, c.side, c.item));
        const bool source = c.side == MenuSide::Source;
        EXPECT_EQ(source ? form.SourcePath : form.TargetPath, c.path);
        EXPECT_EQ(TextOf(source ? form.Edit1 : form.Edit2), c.field);
        EXPECT_EQ(form.TargetIsFile, !source && c.dialogAnswer.has_value());
        const std::vector<FileDialogKind> expected =
            c.dialogAnswer ? std::vector{source ? FileDialogKind::Open : FileDialogKind::Save}
                           : std::vector<FileDialogKind>{};
        EXPECT_EQ(dialogs, expected);
    }
}

// A disk's item and, once chosen, its field tell it apart from the others by its size with one
// decimal: a 64 MiB card is not only [0GB], a 16 GB stick shows its 14.3 GB (Windows names its
// disks by number, and the system's name and model are Linux's).
TEST(Win32EndpointMenus, CaptionsTellTheDisksApart) {
    const TempDir dir;
    const std::string card = dir.WriteFile("card.bin", "");
    const std::string stick = dir.WriteFile("stick.bin", "");
    std::filesystem::resize_file(card, 64 << 20);
    std::filesystem::resize_file(stick, 15376000000);
    const ScopedDeviceMap map(DisksOnly({card, stick}));
    TForm1 form;
    RightPress(form.Edit2);
    const std::vector<std::string> captions = varnel::CaptionsOf(form.popd);
    ASSERT_EQ(captions.size(), 4u);
    EXPECT_EQ(captions[2], "HD0, Fixed Drive, [0GB] (64.0 MB)");
    EXPECT_EQ(captions[3], "HD1, Fixed Drive, [14GB] (14.3 GB)");
    ASSERT_TRUE(ChooseItem(form, MenuSide::Target, "PhysicalDrive1x"));
    EXPECT_EQ(TextOf(form.Edit2), "PhysicalDrive1 (14.3 GB)");
}

TEST(Win32EndpointMenus, TargetIsFileFollowsTheLastConfirmedChoice) {
    TestDevices devices;
    TForm1 form;
    std::optional<std::string> answer = "D:\\img\\a.img";
    form.RunFileDialog = [&](FileDialogKind) { return answer; };
    ASSERT_TRUE(BuildAndChoose(form, MenuSide::Target, "Saveimage"));
    EXPECT_TRUE(form.TargetIsFile);
    ASSERT_TRUE(ChooseItem(form, MenuSide::Target, "Cx"));
    EXPECT_FALSE(form.TargetIsFile);

    // A cancelled dialog changes nothing.
    ASSERT_TRUE(ChooseItem(form, MenuSide::Target, "PhysicalDrive1x"));
    answer.reset();
    ASSERT_TRUE(ChooseItem(form, MenuSide::Target, "Saveimage"));
    EXPECT_EQ(form.TargetPath, "\\\\.\\PhysicalDrive1");
    EXPECT_EQ(TextOf(form.Edit2), "PhysicalDrive1 (4.0 MB)");
    EXPECT_FALSE(form.TargetIsFile);
    ASSERT_TRUE(BuildAndChoose(form, MenuSide::Source, "Openimage"));
    EXPECT_TRUE(form.SourcePath.empty());
}

// The context-menu key shows the menu as last built: nothing before the first right press.
TEST(Win32EndpointMenus, ContextMenuKeyShowsTheLastBuiltMenu) {
    TestDevices devices;
    TForm1 form;
    form.Show();
    EXPECT_FALSE(ContextMenuKeyOpensAMenu(form.Edit1));
    RightPress(form.Edit1);
    EXPECT_TRUE(ContextMenuKeyOpensAMenu(form.Edit1));
    EXPECT_FALSE(ContextMenuKeyOpensAMenu(form.Edit2));
    EXPECT_TRUE(form.SourcePath.empty());
}

// Typing, Backspace, Ctrl+V and pasting are refused; the field keeps its text.
TEST(Win32EndpointMenus, FieldsRefuseCharacters) {
    TestDevices devices;
    TForm1 form;
    form.Show();
    ASSERT_TRUE(BuildAndChoose(form, MenuSide::Source, "C"));
    for (const WPARAM character : {WPARAM{'a'}, WPARAM{'\b'}, WPARAM{0x16}}) {
        SendMessageA(form.Edit1, WM_CHAR, character, 0);
    }
    SendMessageA(form.Edit1, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(form.Edit1), "C:");
    EXPECT_EQ(form.SourcePath, "\\\\.\\C:");
}

// The system's dialogs themselves: od opens with an empty name, sd with the name last
// confirmed and its filters, the raw image's chosen; cancelling either chooses nothing.
TEST(Win32EndpointMenus, SystemDialogsOpenAndCancel) {
    TestDevices devices;
    TForm1 form;
    form.Show();
    const auto systemDialogs = form.RunFileDialog;
    form.RunFileDialog = [&](FileDialogKind) { return std::optional(devices.Path("a.img")); };
    ASSERT_TRUE(BuildAndChoose(form, MenuSide::Target, "Saveimage"));
    form.RunFileDialog = systemDialogs;

    std::vector<std::string> names;
    std::vector<std::string> filters;
    BoxAnswerer boxes([&](const SeenBox& box) {
        // The file name: a combo box's edit in the explorer-style dialog, an edit in the older.
        char name[MAX_PATH] = {};
        if (GetDlgItemTextA(box.window, 0x47c, name, sizeof name) == 0) {
            GetDlgItemTextA(box.window, 0x480, name, sizeof name);
        }
        names.emplace_back(name);
        const auto count = SendDlgItemMessageA(box.window, 0x470, CB_GETCOUNT, 0, 0);
        const auto chosen = SendDlgItemMessageA(box.window, 0x470, CB_GETCURSEL, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            char filter[256] = {};
            SendDlgItemMessageA(box.window, 0x470, CB_GETLBTEXT, static_cast<WPARAM>(i),
                                reinterpret_cast<LPARAM>(filter));
            filters.emplace_back(std::string(i == chosen ? "* " : "") + filter);
        }
        return IDCANCEL;
    });
    ASSERT_TRUE(BuildAndChoose(form, MenuSide::Source, "Openimage"));
    ASSERT_TRUE(BuildAndChoose(form, MenuSide::Target, "Saveimage"));
    ASSERT_EQ(boxes.seen.size(), 2u);
    // sd opens in the folder of the name it offers, with the file's name in its field.
    EXPECT_EQ(names, (std::vector<std::string>{"", "a.img"}));
    // od has no filter; sd offers the raw image, chosen, the zstd image and the VHD.
    EXPECT_EQ(filters, (std::vector<std::string>{"* Disk Image(*.img)", "Zstandard Image(*.zst)",
                                                 "Virtual Hard Disk(*.vhd)"}));
    EXPECT_TRUE(form.SourcePath.empty());
    EXPECT_EQ(form.TargetPath, devices.Path("a.img"));
    EXPECT_TRUE(form.TargetIsFile);
}
