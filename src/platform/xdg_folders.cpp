#include "platform/xdg_folders.h"

#include <cstdlib>

namespace platform {

std::expected<std::filesystem::path, std::string> xdg_app_folder(XdgKind kind, std::string_view identifier) {
    const char* var = nullptr;
    const char* fallback = nullptr;
    switch (kind) {
        case XdgKind::Config: var = "XDG_CONFIG_HOME"; fallback = ".config"; break;
        case XdgKind::State: var = "XDG_STATE_HOME"; fallback = ".local/state"; break;
        case XdgKind::Data: var = "XDG_DATA_HOME"; fallback = ".local/share"; break;
        case XdgKind::Cache: var = "XDG_CACHE_HOME"; fallback = ".cache"; break;
    }
    std::filesystem::path base;
    if (const char* value = std::getenv(var); value && *value == '/') {
        base = value;
    } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
        base = std::filesystem::path(home) / fallback;
    } else {
        return std::unexpected(std::string("no home folder to keep application data in (") + var + " and HOME are unset)");
    }
    return base / std::string(identifier);
}

}  // namespace platform
