/*
 * Lists the drive letters C to Z that have a usable volume. Refresh builds a TNTVolumeInfo for
 * each letter, keeps those IsListedVolume accepts, and pushes the letter and its caption onto two
 * vectors that share one index. Count, GetCaption and GetName read those vectors. Item holds the
 * record of the last volume listed.
 */
#include "discovery/nt_volume_list.h"

#include <vector>

#include "discovery/format_size.h"
#include "engine/errors.h"
#include "engine/format.h"

namespace varnel {

namespace {

// Equals DiskExtent's default DiskNumber, which ReadDiskExtent leaves when no extent was read.
constexpr std::uint32_t kNoDisk = 255;

const std::string& EntryAt(const std::vector<std::string>& entries, std::int32_t index) {
    // Both ends are checked, so -1 raises as well as Count().
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) {
        throw EListError(Format("List index out of bounds (%d)", index));
    }
    return entries[static_cast<std::size_t>(index)];
}

}  // namespace

bool IsListedVolume(const TNTVolumeInfo& info) {
    return info.Extent.DiskNumber != kNoDisk || !info.VolumeLabel.empty();
}

VolumeItem MakeVolumeItem(const TNTVolumeInfo& info) {
    VolumeItem item;
    item.Drive = info.Drive;
    item.VolumeLabel = info.VolumeLabel;
    // The disk number is appended in decimal, so type "HD" on disk 0 gives "HD0".
    item.DiskTag = info.DriveType + std::to_string(info.Extent.DiskNumber);
    item.DriveType = info.DriveType;
    item.FileSystem = info.FileSystem;
    item.SerialNumber = info.SerialNumber;
    item.TotalSize = info.TotalSize;
    item.FreeSize = info.FreeSize;
    item.Valid = true;
    return item;
}

std::string VolumeCaption(const VolumeItem& item) {
    return item.VolumeLabel + " (" + item.Drive + ":), " + item.DiskTag + ", " + item.FileSystem +
           ", [" + FormatSize(static_cast<double>(item.FreeSize)) + "/" +
           FormatSize(static_cast<double>(item.TotalSize)) + "]";
}

TNTVolumeList::TNTVolumeList() {
    Refresh();
}

void TNTVolumeList::Refresh() {
    // Letters A and B are never queried.
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        const TNTVolumeInfo info(std::string(1, letter));
        if (!IsListedVolume(info)) {
            continue;
        }
        // Item is overwritten for each listed letter, so it ends as the last one's record. If no
        // letter is listed it stays default-constructed, with Valid false.
        Item = MakeVolumeItem(info);
        Names.push_back(Item.Drive);
        Captions.push_back(VolumeCaption(Item));
    }
}

std::int32_t TNTVolumeList::Count() const {
    return static_cast<std::int32_t>(Captions.size());
}

std::string TNTVolumeList::GetCaption(std::int32_t index) const {
    return EntryAt(Captions, index);
}

std::string TNTVolumeList::GetName(std::int32_t index) const {
    return EntryAt(Names, index);
}

}  // namespace varnel
