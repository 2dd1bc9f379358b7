// The items of the source menu pops and the target menu popd as a window shows them, made from
// the menu's entries.
#pragma once

#include <string>
#include <vector>

#include "discovery/endpoint_menu.h"

namespace varnel {

struct PopupItem {
    bool separator = false;
    // Chooses an endpoint when clicked; the items saying that disks could not be opened do not.
    bool enabled = true;
    std::string name;     // the item's name: the entry's, or "NoRights", "Refused"
    std::string caption;  // as the menu shows it: every '&' doubled, since none is an access letter
};

// One item per entry, in order.
std::vector<PopupItem> PopupItemsOf(const std::vector<MenuEntry>& entries);

// A menu caption with every '&' doubled: captions hold volume labels, in which '&' is a
// character.
std::string MenuCaption(const std::string& caption);

}  // namespace varnel
