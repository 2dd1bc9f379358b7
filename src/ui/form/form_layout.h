// The main window as laid out, for both windows to draw: every control with its kind, its
// container, its rectangle and its caption; the menu bar; the client area, the place where the
// window opens, the font and the timer. Neither window keeps a size, a place or a caption of
// its own.
//
// Positions and sizes are pixels at 96 dots per inch, measured from the top left of the
// control's container; a window drawn at another setting scales them in proportion.
#pragma once

#include <cstddef>
#include <span>

#include "ui/form/fitted_position.h"

namespace varnel {

enum class ControlKind {
    PushButton,
    GroupBox,    // a frame with a caption around other controls
    Label,       // a fixed text
    EditField,   // a one-line text field; its caption is its text
    StatusBar,   // a bar along the bottom edge that holds status panes
    StatusPane,  // a text in a status bar, from its left edge to its right
    Gauge,       // the progress gauge gg
    Panel,       // a container without a caption
    RadioGroup,  // a group box whose radio items choose one of them
    RadioItem,   // one choice of the radio group it lies in
};

// The controls in the order of the layout's declaration; each indexes FormControls().
enum class ControlId {
    Button1,
    Button2,
    GroupBox1,
    Label1,
    Edit1,
    Button3,
    Button4,
    RzStatusBar1,
    EsTime,
    RzStatusPane2,
    gg,
    Label2,
    Edit2,
    Panel1,
    RzLabel1,
    Begsec,
    Secradio,
    Secradio0,
    Secradio1,
    Secradio2,
    Secradio3,
    ClientArea,  // not a control: the container of the window's own controls
};
inline constexpr std::size_t kControlCount = static_cast<std::size_t>(ControlId::ClientArea);

struct FormRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct ControlSpec {
    ControlId id;
    const char* name;  // the component's name in the layout
    ControlKind kind;
    ControlId container;  // ClientArea, or the control it lies in
    FormRect rect;        // in the container
    const char* caption;  // caption, text or title; empty for none
    // Takes the keyboard focus with Tab. The tab order is the order of the table.
    bool tabStop = false;
    bool visible = true;  // false: never shown, with everything it holds
};

// Every control, in ControlId order (the order in which a window creates them).
std::span<const ControlSpec> FormControls();
const ControlSpec& Control(ControlId id);
constexpr std::size_t IndexOf(ControlId id) {
    return static_cast<std::size_t>(id);
}
// The position of the control among the controls of its kind, counted from 0 in the order of
// the layout: a status pane's is its part of the status bar.
std::size_t KindPosition(ControlId id);
// The first control of the tab order: it has the keyboard focus when the window opens.
ControlId FirstTabStop();

// The controls a job locks and unlocks, in that order.
inline constexpr ControlId kJobLockedControls[] = {
    ControlId::Button1, ControlId::Edit1, ControlId::Edit2, ControlId::Secradio, ControlId::Begsec};

enum class MenuItemKind {
    Menu,       // a menu of the menu bar; the rows after it, up to the next Menu, are its items
    Item,       // an item that runs its handler when chosen
    CheckItem,  // an item with a check mark that each choice turns over; unchecked at start
    Separator,
};

// The menu bar's menus and items, in order; each indexes FormMenuItems().
enum class MenuItemId { File1, Verify1, Hash1, DiskMap1, Close1, Help1, Manual1, N1, About1 };
inline constexpr std::size_t kMenuItemCount = static_cast<std::size_t>(MenuItemId::About1) + 1;

struct MenuItemSpec {
    MenuItemId id;
    const char* name;  // the component's name in the layout
    MenuItemKind kind;
    const char* caption;  // empty for a separator; no item has an access letter or shortcut
};

// The menu bar MainMenu1, in MenuItemId order.
std::span<const MenuItemSpec> FormMenuItems();
const MenuItemSpec& MenuItem(MenuItemId id);
constexpr std::size_t IndexOf(MenuItemId id) {
    return static_cast<std::size_t>(id);
}
// The position of the row among the rows of its kind: a Menu row's is its menu's on the bar.
std::size_t KindPosition(MenuItemId id);

// The client area below the menu bar, which the user cannot resize, and the place of the
// window's top left corner on the screen.
inline constexpr int kClientWidth = 457;
inline constexpr int kClientHeight = 344;
inline constexpr ScreenPoint kDesignedPlace{533, 346};

// Every control's font: SimSun with a character height of 12 pixels.
inline constexpr const char* kFontFace = "SimSun";
inline constexpr int kFontPixels = 12;

// Timer1 ticks once a second while it runs.
inline constexpr int kTimer1IntervalMs = 1000;

// The first filter of the save dialog sd, chosen when it opens (see save_filters.h).
inline constexpr const char* kSaveFilterLabel = "Disk Image(*.img)";
inline constexpr const char* kSaveFilterPattern = "*.img";

}  // namespace varnel
