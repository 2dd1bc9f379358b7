#include "ui/win32/file_dialogs.h"

#include <commdlg.h>

#include <vector>

#include "ui/form/save_filters.h"
#include "ui/win32/message_boxes.h"

namespace varnel {

namespace {

// Long enough for any path the system takes.
constexpr DWORD kNameLength = 32768;

OPENFILENAMEA DialogSettings(HWND owner, std::vector<char>& name) {
    OPENFILENAMEA settings{};
    settings.lStructSize = sizeof settings;
    settings.hwndOwner = owner;
    settings.lpstrFile = name.data();
    settings.nMaxFile = static_cast<DWORD>(name.size());
    // The explorer-style dialog can be resized; the program's working folder stays as it was.
    settings.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    return settings;
}

}  // namespace

std::optional<std::string> RunOpenDialog(HWND owner) {
    std::vector<char> name(kNameLength, '\0');
    OPENFILENAMEA settings = DialogSettings(owner, name);
    if (GetOpenFileNameA(&settings) == 0) {
        return std::nullopt;
    }
    return std::string(name.data());
}

std::optional<std::string> RunSaveDialog(HWND owner, const std::string& offered) {
    std::vector<char> name(kNameLength, '\0');
    offered.copy(name.data(), name.size() - 1);
    OPENFILENAMEA settings = DialogSettings(owner, name);
    // Each entry's label and pattern, each ended by a null, and a null after the last.
    std::string filters;
    for (const SaveFilter& filter : kSaveFilters) {
        filters += std::string(filter.label) + '\0' + filter.pattern + '\0';
    }
    settings.lpstrFilter = filters.c_str();
    settings.nFilterIndex = 1;
    settings.Flags |= OFN_OVERWRITEPROMPT;
    if (GetSaveFileNameA(&settings) == 0) {
        return std::nullopt;
    }
    return SavedTarget(name.data(), settings.nFilterIndex > 0 ? settings.nFilterIndex - 1 : 0,
                       [owner](const std::string& question) {
                           return RunBox(owner, BoxKind::Question, question, false) == IDYES;
                       });
}

}  // namespace varnel
