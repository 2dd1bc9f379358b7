/*
 * Turns a menu's entries into the items a window shows, one per entry in order, with captions
 * escaped so the toolkit shows each '&' as itself.
 */
#include "ui/form/popup_items.h"

#include <utility>

namespace varnel {

std::vector<PopupItem> PopupItemsOf(const std::vector<MenuEntry>& entries) {
    std::vector<PopupItem> items;
    items.reserve(entries.size());
    for (const MenuEntry& entry : entries) {
        PopupItem item;
        // Separators get no name or caption; the two kinds reporting unopened disks become
        // disabled items with fixed names, and every other kind keeps the entry's name.
        switch (entry.kind) {
            case MenuEntry::Kind::Separator:
                item.separator = true;
                break;
            case MenuEntry::Kind::NoRights:
                item.enabled = false;
                item.name = "NoRights";
                break;
            case MenuEntry::Kind::Refused:
                item.enabled = false;
                item.name = "Refused";
                break;
            default:
                item.name = entry.name;
                break;
        }
        if (!item.separator) {
            item.caption = MenuCaption(entry.caption);
        }
        items.push_back(std::move(item));
    }
    return items;
}

std::string MenuCaption(const std::string& caption) {
    std::string escaped;
    escaped.reserve(caption.size());
    // Each '&' is followed by a second one: "A&B" becomes "A&&B", which a menu shows as A&B with
    // no access letter.
    for (const char c : caption) {
        escaped += c;
        if (c == '&') {
            escaped += '&';
        }
    }
    return escaped;
}

}  // namespace varnel
