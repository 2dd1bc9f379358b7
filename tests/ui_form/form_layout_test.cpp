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
    for (const ControlSpec& spec : FormControls()) {
        SCOPED_TRACE(spec.name);
        EXPECT_TRUE(names.insert(spec.name).second);
        if (spec.container != ControlId::ClientArea) {
            EXPECT_LT(IndexOf(spec.container), IndexOf(spec.id));
            EXPECT_TRUE(HoldsControls(Control(spec.container).kind));
        }
        const FormRect outer = ContainerRect(spec.container);
        EXPECT_GE(spec.rect.left, 0);
        EXPECT_GE(spec.rect.top, 0);
        EXPECT_GT(spec.rect.width, 0);
        EXPECT_GT(spec.rect.height, 0);
        EXPECT_LE(spec.rect.left + spec.rect.width, outer.width);
        EXPECT_LE(spec.rect.top + spec.rect.height, outer.height);
    }
}

// The panes fill their status bar from its left edge to its right, one after the other: a
// window that draws them as parts of the bar knows only where each ends.
TEST(FormLayout, StatusPanesTileTheirBar) {
    const FormRect bar = Control(ControlId::RzStatusBar1).rect;
    int end = 0;
    for (const ControlSpec& spec : FormControls()) {
        if (spec.kind != ControlKind::StatusPane) {
            continue;
        }
        SCOPED_TRACE(spec.name);
        EXPECT_EQ(spec.container, ControlId::RzStatusBar1);
        EXPECT_EQ(spec.rect.left, end);
        EXPECT_EQ(spec.rect.top, 0);
        EXPECT_EQ(spec.rect.height, bar.height);
        end = spec.rect.left + spec.rect.width;
    }
    EXPECT_EQ(end, bar.width);
    EXPECT_EQ(KindPosition(ControlId::EsTime), 0u);
    EXPECT_EQ(KindPosition(ControlId::RzStatusPane2), 1u);
}

// The items of a radio group come right after it, in the order of their choices; the job reads
// the selected item's index.
TEST(FormLayout, RadioItemsFollowTheirGroup) {
    ControlId group = ControlId::ClientArea;
    for (const ControlSpec& spec : FormControls()) {
        if (spec.kind == ControlKind::RadioGroup) {
            group = spec.id;
        } else if (spec.kind == ControlKind::RadioItem) {
            SCOPED_TRACE(spec.name);
            EXPECT_EQ(spec.container, group);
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
