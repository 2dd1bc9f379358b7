// The layout both windows draw: what a window relies on when it creates the controls in the
// order of the table, and what keeps the two windows alike.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ui/form/form_layout.h"

using namespace varnel;

namespace {

bool HoldsControls(ControlKind kind) {
    return kind == ControlKind::GroupBox || kind == ControlKind::StatusBar ||
           kind == ControlKind::Panel || kind == ControlKind::RadioGroup;
}

FormRect ContainerRect(ControlId container) {
    if (container == ControlId::ClientArea) {
        return {0, 0, kClientWidth, kClientHeight};
    }
    return Control(container).rect;
}

}  // namespace

// Each control lies in the client area or in a container made before it, whole and with a
// name of its own.
TEST(FormLayout, ControlsLieInsideContainersMadeBeforeThem) {
    std::set<std::string> names;
    for (const ControlSpec& row : FormControls()) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(names.insert(row.name).second);
        if (row.container != ControlId::ClientArea) {
            EXPECT_LT(IndexOf(row.container), IndexOf(row.id));
            EXPECT_TRUE(HoldsControls(Control(row.container).kind));
        }
        const FormRect outer = ContainerRect(row.container);
        EXPECT_GE(row.rect.left, 0);
        EXPECT_GE(row.rect.top, 0);
        EXPECT_GT(row.rect.width, 0);
        EXPECT_GT(row.rect.height, 0);
        EXPECT_LE(row.rect.left + row.rect.width, outer.width);
        EXPECT_LE(row.rect.top + row.rect.height, outer.height);
    }
}

// The panes fill their status bar from its left edge to its right, one after the other: a
// window that draws them as parts of the bar knows only where each ends.
TEST(FormLayout, StatusPanesTileTheirBar) {
    const FormRect bar = Control(ControlId::RzStatusBar1).rect;
    int end = 0;
    for (const ControlSpec& row : FormControls()) {
        if (row.kind != ControlKind::StatusPane) {
            continue;
        }
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.container, ControlId::RzStatusBar1);
        EXPECT_EQ(row.rect.left, end);
        EXPECT_EQ(row.rect.top, 0);
        EXPECT_EQ(row.rect.height, bar.height);
        end = row.rect.left + row.rect.width;
    }
    EXPECT_EQ(end, bar.width);
    EXPECT_EQ(KindPosition(ControlId::EsTime), 0u);
    EXPECT_EQ(KindPosition(ControlId::RzStatusPane2), 1u);
}

// The items of a radio group come right after it, in the order of their choices; the job reads
// the selected item's index.
TEST(FormLayout, RadioItemsFollowTheirGroup) {
    ControlId group = ControlId::ClientArea;
    for (const ControlSpec& row : FormControls()) {
        if (row.kind == ControlKind::RadioGroup) {
            group = row.id;
        } else if (row.kind == ControlKind::RadioItem) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(row.container, group);
        } else {
            group = ControlId::ClientArea;
        }
    }
}

// What the job locks can be locked: each is a control that takes input.
TEST(FormLayout, LockedControlsTakeInput) {
    for (const ControlId id : kJobLockedControls) {
        const ControlKind kind = Control(id).kind;
        EXPECT_TRUE(kind == ControlKind::PushButton || kind == ControlKind::EditField ||
                    kind == ControlKind::RadioGroup)
            << Control(id).name;
    }
}

// Every item belongs to a menu of the bar: the table starts with one.
TEST(FormLayout, MenuBarStartsWithAMenu) {
    ASSERT_FALSE(FormMenuItems().empty());
    EXPECT_EQ(FormMenuItems().front().kind, MenuItemKind::Menu);
    EXPECT_EQ(KindPosition(MenuItemId::Help1), 1u);
}
