#pragma once
// The XDG base folders of the application, from the environment as the XDG rules say.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

enum class XdgKind { Config, State, Data, Cache };

// "${XDG_<KIND>_HOME:-~/<default>}/<identifier>". A relative XDG value is ignored, as the
// rules require; without a usable HOME the folder cannot be resolved.
std::expected<std::filesystem::path, std::string> xdg_app_folder(XdgKind kind, std::string_view identifier);

}  // namespace platform
