#pragma once
// The two tray commands on the diagnostic log: the last lines to the clipboard for support,
// and the log folder in the file manager. Both report through the status line.
#include <filesystem>
#include <string>
#include <string_view>

#include "shell/app.h"

namespace tavo {

inline constexpr std::size_t diagnostics_line_count = 200;

// "TAVO Desktop {} diagnostics ({}, linux {})", then the last 200 lines of "tavo-desktop.log.1"
// and the log file together, each ended by a line feed.
std::string diagnostics_text(const std::filesystem::path& log_path, std::string_view environment);

// Tray item `diag-copy`.
void copy_diagnostics(const App& app);

// Tray item `diag-folder`: the opener runs on a worker; only a failure shows a status.
void open_log_folder(const App& app);

}  // namespace tavo
