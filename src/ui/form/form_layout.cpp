/*
 * Holds the main window's layout as two constant tables, one row per control and one per menu-bar
 * row, and answers lookups by id. Compile-time checks tie each table to its enum, so an id turned
 * into a number indexes its row directly. Adding, removing or reordering a control means changing
 * the enum and the table together, or the build fails.
 */
#include "ui/form/form_layout.h"

#include <iterator>

#include "ui/form/form_texts.h"

namespace varnel {

namespace {

using enum ControlId;
using enum ControlKind;

// Named flags let each row's trailing booleans read as tab stop and visibility; rows that leave
// them out have no tab stop and are visible.
constexpr bool kTab = true;
constexpr bool kHidden = false;
// The link button's caption: repair and recovery of damaged industrial computers, contact us.
constexpr const char* kLinkCaption = "损坏工控机维修以及恢复,联系我们";

// The tab order follows these rows: Button1, Button2, Edit1, Button3, Button4, Edit2, Begsec,
// Secradio. Begsec and Secradio keep their tab flags, but they lie in the hidden Panel1, which is
// never shown with everything it holds.
constexpr ControlSpec kControls[] = {
    {Button1, "Button1", PushButton, ClientArea, {80, 184, 75, 25}, "开始", kTab},
    {Button2, "Button2", PushButton, ClientArea, {304, 184, 75, 25}, "停止", kTab},
    {GroupBox1, "GroupBox1", GroupBox, ClientArea, {8, 8, 433, 129}, "数据源"},
    {Label1, "Label1", Label, GroupBox1, {16, 64, 81, 13}, "源数据:"},
    {Edit1, "Edit1", EditField, GroupBox1, {80, 60, 337, 20}, "", kTab},
    {Button3, "Button3", PushButton, ClientArea, {80, 232, 297, 25}, kLinkCaption, kTab},
    {Button4, "Button4", PushButton, ClientArea, {192, 184, 75, 25}, "暂停", kTab},
    {RzStatusBar1, "RzStatusBar1", StatusBar, ClientArea, {0, 325, 457, 19}, ""},
    // The remaining time, docked left; the maker's notice fills the rest.
    {EsTime, "EsTime", StatusPane, RzStatusBar1, {0, 0, 121, 19}, ""},
    {RzStatusPane2, "RzStatusPane2", StatusPane, RzStatusBar1, {121, 0, 336, 19}, kMakerNotice},
    {gg, "gg", Gauge, ClientArea, {24, 280, 409, 25}, ""},
    {Label2, "Label2", Label, ClientArea, {24, 155, 113, 13}, "数据目标:"},
    {Edit2, "Edit2", EditField, ClientArea, {88, 152, 337, 20}, "", kTab},
    // The job settings: there for the job, never shown.
    {Panel1, "Panel1", Panel, ClientArea, {0, 0, 200, 140}, "", !kTab, kHidden},
    {RzLabel1, "RzLabel1", Label, Panel1, {8, 8, 60, 13}, "开始扇区:"},
    {Begsec, "Begsec", EditField, Panel1, {72, 4, 120, 20}, "0", kTab},
    {Secradio, "Secradio", RadioGroup, Panel1, {8, 30, 184, 104}, "扇区大小:", kTab},
    {Secradio0, "Secradio0", RadioItem, Secradio, {8, 18, 170, 18}, "512字节每扇区"},
    {Secradio1, "Secradio1", RadioItem, Secradio, {8, 38, 170, 18}, "518字节每扇区"},
    {Secradio2, "Secradio2", RadioItem, Secradio, {8, 58, 170, 18}, "520字节每扇区"},
    {Secradio3, "Secradio3", RadioItem, Secradio, {8, 78, 170, 18}, "522字节每扇区"},
};

// Each item belongs to the Menu row above it: File1 holds Verify1 to Close1, and Help1 holds
// Manual1, N1 and About1.
constexpr MenuItemSpec kMenuItems[] = {
    {MenuItemId::File1, "File1", MenuItemKind::Menu, "文件"},
    {MenuItemId::Verify1, "Verify1", MenuItemKind::CheckItem, kVerifyItemCaption},
    {MenuItemId::Hash1, "Hash1", MenuItemKind::CheckItem, kHashItemCaption},
    {MenuItemId::DiskMap1, "DiskMap1", MenuItemKind::Item, kDiskMapItemCaption},
    {MenuItemId::Close1, "Close1", MenuItemKind::Item, "关闭"},
    {MenuItemId::Help1, "Help1", MenuItemKind::Menu, "帮助"},
    {MenuItemId::Manual1, "Manual1", MenuItemKind::Item, "帮助文档"},
    {MenuItemId::N1, "N1", MenuItemKind::Separator, ""},
    {MenuItemId::About1, "About1", MenuItemKind::Item, "关于"},
};

// Each table lists its rows in the order of their ids, so that an id indexes its table.
template <typename Row, std::size_t count>
constexpr bool InIdOrder(const Row (&rows)[count]) {
    // Checks that row i carries id i. A swapped or missing row fails the static_assert below at
    // compile time rather than indexing the wrong control at run time.
    for (std::size_t i = 0; i < count; ++i) {
        if (static_cast<std::size_t>(rows[i].id) != i) {
            return false;
        }
    }
    return true;
}
static_assert(std::size(kControls) == kControlCount && InIdOrder(kControls));
static_assert(std::size(kMenuItems) == kMenuItemCount && InIdOrder(kMenuItems));

// Counts the earlier rows that share the row's kind, so the work grows with the index. Example:
// Button4, at index 6, follows Button1, Button2 and Button3, all PushButtons, so it gets 3.
// RzStatusPane2 follows only EsTime among the panes, so it gets 1.
template <typename Row, std::size_t count>
std::size_t KindPositionIn(const Row (&rows)[count], std::size_t index) {
    std::size_t position = 0;
    for (std::size_t i = 0; i < index; ++i) {
        position += rows[i].kind == rows[index].kind ? 1 : 0;
    }
    return position;
}

}  // namespace

std::span<const ControlSpec> FormControls() {
    return kControls;
}

const ControlSpec& Control(ControlId id) {
    return kControls[IndexOf(id)];
}

std::size_t KindPosition(ControlId id) {
    return KindPositionIn(kControls, IndexOf(id));
}

// With the present table this returns Button1; ClientArea comes back only if no row is a tab stop.
ControlId FirstTabStop() {
    for (const ControlSpec& control : kControls) {
        if (control.tabStop) {
            return control.id;
        }
    }
    return ClientArea;
}

std::span<const MenuItemSpec> FormMenuItems() {
    return kMenuItems;
}

const MenuItemSpec& MenuItem(MenuItemId id) {
    return kMenuItems[IndexOf(id)];
}

// Help1 follows File1, the only earlier Menu row, so its position on the bar is 1.
std::size_t KindPosition(MenuItemId id) {
    return KindPositionIn(kMenuItems, IndexOf(id));
}

}  // namespace varnel
