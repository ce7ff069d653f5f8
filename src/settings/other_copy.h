#pragma once
// Another running copy of the program, which may hold the hotkeys this one cannot have.
#include <optional>
#include <string>
#include <string_view>

#include "shell/app.h"

namespace tavo {

// "TAVO Desktop" or "TAVO Desktop Staging" when the program file at `path` is a copy of the
// program ("tavo-desktop" in any letter case); a path holding "staging" in any letter case
// is a staging build's (its install folder is named after the staging identifier).
std::optional<std::string> copy_name_of(std::string_view path);

// The first other process of this user that runs a copy of the program, by its display name.
std::optional<std::string> find_other_copy(const App& app);

}  // namespace tavo
