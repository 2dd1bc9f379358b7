/*
 * Turns the source-side endpoint menu into a two-column listing, one volume or disk per line: its
 * name padded to the longest name plus two spaces, then its caption.
 */
#include "cli/endpoint_listing.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "discovery/endpoint_menu.h"
#include "engine/endpoints/device_paths.h"

namespace varnel {

std::size_t ListEndpoints(std::ostream& out) {
    std::string driveStem;
    std::string devicePrefix;
    InitDeviceNames(driveStem, devicePrefix);

    std::vector<std::pair<std::string, std::string>> lines;
    for (const MenuEntry& entry : BuildEndpointMenu(MenuSide::Source, driveStem, devicePrefix)) {
        // Volumes get a trailing colon (C becomes C:), disks stay bare, and every other kind is
        // dropped.
        if (entry.kind == MenuEntry::Kind::Volume) {
            lines.emplace_back(entry.name + ":", entry.caption);
        } else if (entry.kind == MenuEntry::Kind::Disk) {
            lines.emplace_back(entry.name, entry.caption);
        }
    }

    std::size_t width = 0;
    for (const auto& line : lines) {
        width = std::max(width, line.first.size());
    }
    for (const auto& [name, caption] : lines) {
        // With names C: and PhysicalDrive0 the width is 14, so C: gets 14 spaces and both captions
        // start at column 16.
        out << name << std::string(width - name.size() + 2, ' ') << caption << '\n';
    }
    return lines.size();
}

}  // namespace varnel
