#pragma once
// Names of other applications: the executable's name of a process and its display name.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/app.h"

namespace tavo {

// The executable's file name of a full image path: the part after the last "/" or "\", with a
// final ".exe" or ".EXE" removed.
std::string image_file_name(std::string_view path);

// The executable's file name of a process, without its extension; none when it cannot be read.
std::optional<std::string> process_image_path(const App& app, std::uint32_t pid);

// The display name of an executable name for messages ("Word", "Firefox"); any other name is
// returned as it is.
std::string friendly_app_name(std::string_view exe);

// The display name of a process's executable; none when its image cannot be read.
std::optional<std::string> front_app_name(const App& app, std::uint32_t pid);

}  // namespace tavo
