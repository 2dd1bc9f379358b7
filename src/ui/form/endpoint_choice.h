// What a click on an item of the source or target menu chooses. The item name carries the
// meaning: the image item (Openimage, Saveimage) runs a file dialog, a disk item starts with
// DriveStem, any other is a volume's drive letter; target items end in "x".
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "discovery/endpoint_menu.h"

namespace varnel {

struct EndpointChoice {
    std::string path;       // \\.\PhysicalDrive1, \\.\C: or the file's full name
    std::string fieldText;  // PhysicalDrive1, C: or the file's full name
    bool isFile = false;    // chosen through the file dialog
};

// The choice of a volume or disk item.
EndpointChoice ChooseDeviceItem(MenuSide side, const std::string& itemName,
                                const std::string& driveStem, const std::string& devicePrefix);

// A click on the item `itemName`: the image item runs `runDialog`, which gives the confirmed
// file name or nothing when the user cancelled (then nothing is chosen); any other item is a
// volume or a disk.
std::optional<EndpointChoice> ChooseMenuItem(
    MenuSide side, const std::string& itemName, const std::string& driveStem,
    const std::string& devicePrefix, const std::function<std::optional<std::string>()>& runDialog);

}  // namespace varnel
