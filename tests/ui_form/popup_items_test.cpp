// The items of the source and target menus as both windows show them, and the text of the
// exception box.
#include <gtest/gtest.h>

#include "ui/form/exception_text.h"
#include "ui/form/popup_items.h"

using namespace varnel;

// Each entry becomes one item in the same order: every ampersand in a caption is doubled, even one
// already doubled ("[&&x&]" gives "[&&&&x&&]"), a separator keeps no name or caption, and NoRights
// and Refused entries come out disabled, named after their kind, with their caption as given.
TEST(PopupItems, CaptionsKeepTheirAmpersandsAndRefusalsAreDisabled) {
    using Kind = MenuEntry::Kind;
    const std::vector<MenuEntry> entries = {
        {Kind::Image, "Openimage", "打开磁盘镜像"},
        {Kind::Separator, "", "-"},
        {Kind::Volume, "C", "C: [R&D] 10GB"},
        {Kind::Volume, "D", "D: [&&x&]"},
        {Kind::Disk, "PhysicalDrive0", "HD0, Fixed Drive, [465GB]"},
        {Kind::NoRights, "", kNoRightsCaption},
        {Kind::Refused, "", "无法打开磁盘 PhysicalDrive1: Permission denied"},
    };
    struct Item {
        bool separator;
        bool enabled;
        const char* name;
        const char* caption;
    };
    const Item expected[] = {
        {false, true, "Openimage", "打开磁盘镜像"},
        {true, true, "", ""},
        {false, true, "C", "C: [R&&D] 10GB"},
        {false, true, "D", "D: [&&&&x&&]"},
        {false, true, "PhysicalDrive0", "HD0, Fixed Drive, [465GB]"},
        {false, false, "NoRights", kNoRightsCaption},
        {false, false, "Refused", "无法打开磁盘 PhysicalDrive1: Permission denied"},
    };
    const std::vector<PopupItem> items = PopupItemsOf(entries);
    // Asserting the count first stops the loop from indexing past expected.
    ASSERT_EQ(items.size(), std::size(expected));
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Tags each failure with the row it came from.
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].separator, expected[i].separator);
        EXPECT_EQ(items[i].enabled, expected[i].enabled);
        EXPECT_EQ(items[i].name, expected[i].name);
        EXPECT_EQ(items[i].caption, expected[i].caption);
    }
}

// A full stop is appended unless the message ends in ".", "!", ",", "-", ")", a space, or the
// full-width "。", "！", "）" or "，"; the full-width "？" still gets one, and an empty message stays
// empty.
TEST(ExceptionBox, TextEndsWithAFullStop) {
    struct Case {
        const char* message;
        const char* shown;
    };
    const Case cases[] = {
        {"Cannot open file \"x\". No such file or directory",
         "Cannot open file \"x\". No such file or directory."},
        {"Cannot open file \"x\". The system cannot find the file specified",
         "Cannot open file \"x\". The system cannot find the file specified."},
        {"List index out of bounds (3)", "List index out of bounds (3)"},
        {"Done!", "Done!"},
        {"a,", "a,"},
        {"a-", "a-"},
        {"a.", "a."},
        {"a ", "a "},
        {"Drive C:", "Drive C:."},
        {"value 7", "value 7."},
        {"磁盘错误", "磁盘错误."},
        // A Chinese sentence or clause ends as an English one does.
        {"找不到文件。", "找不到文件。"},
        {"拒绝访问！", "拒绝访问！"},
        {"（代码 5）", "（代码 5）"},
        {"磁盘，", "磁盘，"},
        {"磁盘？", "磁盘？."},
        {"", ""},
    };
    for (const Case& c : cases) {
        // Streaming the message names the failing case.
        EXPECT_EQ(ExceptionBoxText(c.message), c.shown) << c.message;
    }
}
