// The entries of the source and target menus: the image item, the volumes of a fresh volume
// list and the disks the probe finds, in menu order. The window turns them into menu items;
// the command line prints them.
#pragma once

#include <string>
#include <vector>

namespace varnel {

struct MenuEntry {
    // NoRights: disks exist that this user may not open. Refused: a disk that refused to open
    // although the program has the rights (a sandbox, a policy). Both are shown as disabled items.
    enum class Kind { Image, Separator, Volume, Disk, NoRights, Refused };
    Kind kind = Kind::Separator;
    std::string name;  // item name: Openimage/Saveimage, C / Cx, PhysicalDrive0 / PhysicalDrive0x
    std::string caption;  // item caption: the identity, where there is one, in brackets at its end
    // What tells a disk or volume apart from the others, as the item's caption ends with it and
    // the field shows it after the choice: the system's name (/dev/sdb) where there is one, a
    // disk's size ("64.0 MB"), the model where known, separated by commas; empty for none.
    std::string identity{};
};

enum class MenuSide { Source, Target };

// The caption of the NoRights entry.
inline constexpr const char* kNoRightsCaption = "无权打开磁盘: 请以管理员 (root) 身份运行本程序";
// The caption of a Refused entry, filled with the disk's name and the system's reason.
inline constexpr const char* kRefusedCaption = "无法打开磁盘 %s: %s";

// A caption with the identity after it, in brackets: the Part's caption when there is none.
std::string WithIdentity(const std::string& caption, const std::string& identity);

// Builds the entries anew: image item; a separator when there are volumes; the volumes; a
// separator; the disks. The probe tries every disk number from 0 to 255, opens each
// read-only, and lists every disk that opens and answers the geometry query, captioned
// "HD%d, %s, [%dGB]" followed by its identity. Disks that refuse the open end the list: one
// NoRights entry when the program lacks an administrator's rights, otherwise one Refused
// entry for each, naming it and the system's reason.
std::vector<MenuEntry> BuildEndpointMenu(MenuSide side, const std::string& driveStem,
                                         const std::string& devicePrefix);

}  // namespace varnel
