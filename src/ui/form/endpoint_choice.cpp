/*
 * Turns a click on a source or target menu item into the path to open and the text for its field,
 * running the file dialog only for the image item.
 */
#include "ui/form/endpoint_choice.h"

#include "engine/endpoints/device_paths.h"

namespace varnel {

EndpointChoice ChooseDeviceItem(MenuSide side, const std::string& itemName,
                                const std::string& driveStem, const std::string& devicePrefix) {
    std::string base = itemName;
    // A target item's name ends in "x": "PhysicalDrive1x" gives the base "PhysicalDrive1", "Cx"
    // gives "C", which gets ":" below.
    if (side == MenuSide::Target && !base.empty()) {
        base.pop_back();  // the suffix "x"
    }
    // The disk test looks at the item's own name, suffix included.
    if (IsDiskName(itemName, driveStem)) {
        return {devicePrefix + base, base};
    }
    return {devicePrefix + base + ":", base + ":"};
}

std::optional<EndpointChoice> ChooseMenuItem(
    MenuSide side, const std::string& itemName, const std::string& driveStem,
    const std::string& devicePrefix, const std::function<std::optional<std::string>()>& runDialog) {
    const char* const imageItem = side == MenuSide::Source ? "Openimage" : "Saveimage";
    if (itemName != imageItem) {
        return ChooseDeviceItem(side, itemName, driveStem, devicePrefix);
    }
    // A cancelled dialog chooses nothing; a file's name serves as both path and field text.
    std::optional<std::string> file = runDialog();
    if (!file) {
        return std::nullopt;
    }
    return EndpointChoice{*file, *file, true};
}

}  // namespace varnel
