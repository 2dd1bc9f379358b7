#include "ui/win32/file_dialogs.h"

#include <commdlg.h>

#include <vector>

#include "ui/form/form_layout.h"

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
    // One entry: its label and its pattern, each ended by a null, and a null after the last.
    const std::string filter = std::string(kSaveFilterLabel) + '\0' + kSaveFilterPattern + '\0';
    settings.lpstrFilter = filter.c_str();
    settings.Flags |= OFN_OVERWRITEPROMPT;
    if (GetSaveFileNameA(&settings) == 0) {
        return std::nullopt;
    }
    return std::string(name.data());
}

}  // namespace varnel
