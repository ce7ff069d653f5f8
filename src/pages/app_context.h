#pragma once
// The application context: the configuration, the permission table and the embedded page
// table, built once on the context thread of program entry, kept for the whole process
// and never changed afterwards.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "pages/app_config.h"
#include "pages/page_table.h"
#include "pages/permission_table.h"

namespace tavo {

// A window icon as plain pixels (the main thread turns it into the toolkit's picture).
struct WindowIcon {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

struct AppContext {
    AppConfig config;
    std::vector<PermissionManifest> manifests;
    PermissionTable permissions;
    EmbeddedPages pages;
    std::optional<WindowIcon> default_window_icon;  // none: windows keep the toolkit's own
};

// Builds the context from raw values and a page table. The error names the value that
// does not parse: a version, an address pattern or the update key of the build.
std::expected<AppContext, std::string> generated_context(const ConfigInputs& inputs, const EmbeddedPages& pages);

// Builds the process's context from the build's own values and the embedded pages and keeps
// it. Throws when a value does not parse (program entry then ends with status 101).
void build_app_context();

// The process's context; null before build_app_context has run.
const AppContext* app_context();

}  // namespace tavo
