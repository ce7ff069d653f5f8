/*
 * Builds a support text from the end of the diagnostic log and puts it on the clipboard, or opens
 * the log's folder. Both commands start from diag_log_path, which is empty until the log record is
 * set, and report that case as a status. The text is put together from files on disk, so it holds
 * the redacted lines and not those sent to standard error.
 */
#include "shell/diagnostics.h"

#include <fmt/format.h>

#include <vector>

#include "emr/clipboard.h"
#include "platform/delays.h"
#include "platform/threads.h"
#include "settings/settings_json.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"
#include "shell/status_line.h"
#include "shell/version.h"

namespace tavo {
namespace {

// Chosen by the compiler's target macros, so it names what the program was built for, not the
// machine it runs on.
constexpr std::string_view processor_architecture() {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "aarch64";
#elif defined(__i386__)
    return "x86";
#else
    return "unknown";
#endif
}

}  // namespace

std::string diagnostics_text(const std::filesystem::path& log_path, std::string_view environment) {
    std::vector<std::string> lines = log_lines(read_log_tail(log_path));
    // The rotated file is read only when the current one is too short, as it is just after a
    // rotation. Its lines go in front, which keeps the oldest first.
    if (lines.size() < diagnostics_line_count) {
        std::vector<std::string> older = log_lines(read_log_tail(rotated_log_path(log_path)));
        older.insert(older.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
        lines = std::move(older);
    }
    // With 50 current and 400 older lines there are 450, so output starts at index 250 and keeps
    // the last 200.
    std::size_t first = lines.size() > diagnostics_line_count ? lines.size() - diagnostics_line_count : 0;

    std::string text = fmt::format("TAVO Desktop {} diagnostics ({}, {} {})\n", app_version(), environment, "linux",
                                   processor_architecture());
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (i > first) text.push_back('\n');
        text += lines[i];
    }
    text.push_back('\n');
    return text;
}

void copy_diagnostics(const App& app) {
    std::string environment(environment_text(state<AppState>(app).settings.lock()->environment));
    auto path = diag_log_path();
    if (!path) {
        set_status(app, "No diagnostics yet", true);
        return;
    }
    if (set_clipboard_text(app, diagnostics_text(*path, environment))) {
        // Logged after the text was built, so this line is not part of the copy.
        diag_log("diagnostics copied");
        set_status(app, "Diagnostics copied · paste them into your message to TAVO", true);
    } else {
        set_status(app, "Could not copy diagnostics · use Open log folder", true);
    }
}

void open_log_folder(const App& app) {
    auto path = diag_log_path();
    if (!path || !path->has_parent_path()) {
        set_status(app, "No log folder yet", true);
        return;
    }
    std::string folder = path->parent_path().string();
    App copy = app;
    auto started = platform::spawn_thread({}, [copy, folder] {
        if (copy.fw().open_with_system(folder)) return;
        // The worker may finish while the program is shutting down, so the status is set only
        // through run_unless_stopped.
        platform::run_unless_stopped([&] { set_status(copy, "Could not open the log folder", true); });
    });
    if (!started) set_status(app, "Could not open the log folder", true);
}

}  // namespace tavo
