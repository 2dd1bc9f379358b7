/*
 * Works out the file name a save-dialog choice stands for, adding the chosen filter's extension,
 * and asks before replacing an existing file under that new name.
 */
#include "ui/form/save_filters.h"

#include <algorithm>
#include <cctype>

#include "platform/winapi.h"

namespace varnel {

std::string SavedName(const std::string& name, std::size_t filter) {
    if (filter >= kSaveFilters.size()) {
        return name;
    }
    // For the raw image the extension is empty, so ends is true and the name comes back unchanged.
    const std::string extension = kSaveFilters[filter].extension;
    // The tail is compared case-blind: with the zstd filter "disk.ZST" stays as it is, while
    // "disk" becomes "disk.zst".
    const bool ends =
        name.size() >= extension.size() &&
        std::equal(extension.begin(), extension.end(),
                   name.end() - static_cast<std::ptrdiff_t>(extension.size()), [](char a, char b) {
                       return std::tolower(static_cast<unsigned char>(a)) ==
                              std::tolower(static_cast<unsigned char>(b));
                   });
    return ends ? name : name + extension;
}

std::string ReplaceQuestion(const std::string& name) {
    return name + " 已存在, 要替换它吗?";
}

std::optional<std::string> SavedTarget(const std::string& name, std::size_t filter,
                                       const std::function<bool(const std::string&)>& ask) {
    std::string saved = SavedName(name, filter);
    // Only a name that gained an extension is checked here; an existing file of that name needs a
    // yes from ask, or nothing is returned.
    if (saved != name && win::GetFileAttributesA(saved.c_str()) != win::INVALID_FILE_ATTRIBUTES &&
        !ask(ReplaceQuestion(saved))) {
        return std::nullopt;
    }
    return saved;
}

}  // namespace varnel
