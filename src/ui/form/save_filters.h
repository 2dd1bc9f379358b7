// The file types the save dialog sd offers, and the name a confirmed choice stands for.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "ui/form/form_layout.h"

namespace varnel {

struct SaveFilter {
    const char* label;      // as the dialog lists it
    const char* pattern;    // the names it shows
    const char* extension;  // given to a name typed without it; none for the raw image
};

// The raw image first, chosen when sd opens, then the zstd image and the fixed virtual hard
// disk: a target is written in the format its name's extension says.
inline constexpr std::array<SaveFilter, 3> kSaveFilters = {{
    {kSaveFilterLabel, kSaveFilterPattern, ""},
    {"Zstandard Image(*.zst)", "*.zst", ".zst"},
    {"Virtual Hard Disk(*.vhd)", "*.vhd", ".vhd"},
}};

// The target a name confirmed in sd with the filter at `filter` stands for: the name as typed,
// except that one confirmed with the zstd or the virtual disk filter gets its extension when
// it does not end in it already (in any case).
std::string SavedName(const std::string& name, std::size_t filter);

// The question before a file is replaced that sd did not ask about: it asked about the name as
// typed, not the one with the extension added.
std::string ReplaceQuestion(const std::string& name);

// SavedName, after `ask` (the question box) allowed an existing file of the name with the
// extension added to be replaced; nothing when it did not.
std::optional<std::string> SavedTarget(const std::string& name, std::size_t filter,
                                       const std::function<bool(const std::string&)>& ask);

}  // namespace varnel
