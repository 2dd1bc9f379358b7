#include "discovery/endpoint_menu.h"

#include <optional>

#include "discovery/nt_volume_list.h"
#include "engine/endpoints/disk_geometry.h"
#include "engine/endpoints/file_stream.h"
#include "engine/errors.h"
#include "engine/format.h"
#include "platform/admin_rights.h"
#include "platform/device_facts.h"
#include "platform/winapi.h"

namespace varnel {

namespace {

constexpr int kLastDiskNumber = 255;
constexpr std::int64_t kGiB = 1073741824;

MenuEntry Separator() {
    return MenuEntry{MenuEntry::Kind::Separator, "", "-"};
}

// What tells the disk or volume at `path` apart: its system name and model where the system
// knows them, and the size `sizeBytes` (none when negative).
std::string IdentityOf(const std::string& path, std::int64_t sizeBytes) {
    win::DeviceFacts facts;
    if (!win::GetDeviceFacts(path, "", &facts)) {
        facts = {};
    }
    std::string identity = facts.systemName;
    const auto add = [&identity](const std::string& part) {
        if (!part.empty()) {
            identity += (identity.empty() ? "" : ", ") + part;
        }
    };
    add(sizeBytes >= 0 ? SizeText(sizeBytes) : "");
    add(facts.model);
    return identity;
}

// A disk that the probe found, or why it could not be opened.
struct Probe {
    std::optional<MenuEntry> disk;
    win::DWORD refusal = win::ERROR_SUCCESS;  // ERROR_ACCESS_DENIED: the open was refused
};

// Disk N as its item shows it. Opened only to be measured, so read-only.
Probe ProbeDisk(int number, const std::string& name, const std::string& path) {
    Probe probe;
    try {
        TFileStream disk(path, fmOpenReadShared);
        const std::string mediaType = GetMediaTypeName(disk);
        const std::int64_t size = GetDiskSize(disk);
        const std::string identity = IdentityOf(path, size);
        probe.disk = MenuEntry{MenuEntry::Kind::Disk, name,
                               WithIdentity(Format("HD%d, %s, [%lldGB]", number, mediaType.c_str(),
                                                   static_cast<long long>(size / kGiB)),
                                            identity),
                               identity};
    } catch (const EFOpenError&) {
        // The open error keeps the system's code: nothing after the failed open sets another.
        if (win::GetLastError() == win::ERROR_ACCESS_DENIED) {
            probe.refusal = win::ERROR_ACCESS_DENIED;
        }
    } catch (const EDeviceError&) {
        // A disk that answers no geometry query is not listed.
    }
    return probe;
}

}  // namespace

std::string WithIdentity(const std::string& caption, const std::string& identity) {
    return identity.empty() ? caption : caption + " (" + identity + ")";
}

std::vector<MenuEntry> BuildEndpointMenu(MenuSide side, const std::string& driveStem,
                                         const std::string& devicePrefix) {
    const bool target = side == MenuSide::Target;
    const std::string suffix = target ? "x" : "";
    std::vector<MenuEntry> entries;
    entries.push_back(target ? MenuEntry{MenuEntry::Kind::Image, "Saveimage", "保存为镜像文件"}
                             : MenuEntry{MenuEntry::Kind::Image, "Openimage", "打开磁盘镜像"});
    {
        const TNTVolumeList volumes;
        if (volumes.Count() > 0) {
            entries.push_back(Separator());
        }
        for (std::int32_t i = 0; i < volumes.Count(); ++i) {
            // A volume's caption holds its size already.
            std::string identity = IdentityOf(devicePrefix + volumes.GetName(i) + ":", -1);
            entries.push_back({MenuEntry::Kind::Volume, volumes.GetName(i) + suffix,
                               WithIdentity(volumes.GetCaption(i), identity), std::move(identity)});
        }
    }
    entries.push_back(Separator());
    // Every number is tried: a disk that is missing or refuses does not hide the ones after it.
    std::vector<std::string> refused;
    for (int number = 0; number <= kLastDiskNumber; ++number) {
        const std::string name = driveStem + std::to_string(number);
        Probe probe = ProbeDisk(number, name, devicePrefix + name);
        if (probe.disk) {
            probe.disk->name += suffix;
            entries.push_back(std::move(*probe.disk));
        } else if (probe.refusal != win::ERROR_SUCCESS) {
            refused.push_back(name);
        }
    }
    if (refused.empty()) {
        return entries;
    }
    if (!layer::HasAdministratorRights()) {
        entries.push_back({MenuEntry::Kind::NoRights, "", kNoRightsCaption});
        return entries;
    }
    // The rights are there, so the system refused for a reason of its own: it is told.
    const std::string reason = SystemErrorText(win::ERROR_ACCESS_DENIED);
    for (const std::string& name : refused) {
        entries.push_back(
            {MenuEntry::Kind::Refused, "", Format(kRefusedCaption, name.c_str(), reason.c_str())});
    }
    return entries;
}

}  // namespace varnel
