/*
 * Builds and prints one line that tells which window is in front, which EMR window would be chosen
 * and how that one is identified. The choice uses the same foreground report and chooser functions
 * that it is meant to explain. The printing entry point runs with a desktop only, so nothing on
 * this path may reach for the framework.
 */
#include "shell/window_check.h"

#include <fmt/format.h>

#include <cstdio>
#include <string_view>

#include "emr/app_names.h"
#include "emr/identity.h"
#include "emr/window_choice.h"
#include "emr/window_info.h"
#include "shell/foreground_trigger.h"

namespace tavo {

bool is_window_check(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        if (argv[i] && std::string_view(argv[i]) == window_check_switch) return true;
    }
    return false;
}

std::string emr_window_check_line(const App& app) {
    const std::uint32_t own = app.desk().processes().own_process_id();
    const ForegroundReport report = foreground_at_trigger(app);
    const EmrWindowChoice choice = choose_emr_window(app, report.usable, report.pid, own);

    std::string in_front = "none";
    // Stays "none" if either the process id or its image path cannot be read.
    if (auto pid = foreground_process_id(app)) {
        if (auto exe = process_image_path(app, *pid)) in_front = *exe;
    }

    std::string identity = "none";
    // The window handle and process id are used only after a window was found.
    if (choice.found) {
        const EmrApp chosen = emr_identity(app, choice.hwnd, choice.pid);
        identity = fmt::format("app {} · site {}", chosen.app, chosen.host.value_or("not read"));
    }
    return fmt::format("[tavo-desktop] emr window check: in front {}; {}; identity: {}", in_front,
                       choice.description, identity);
}

int run_window_check(platform::Launcher& launcher) {
    auto desktop = launcher.make_check_desktop();
    // App holds a plain pointer to the desktop, which therefore has to stay alive until the line
    // is built.
    const App app{nullptr, desktop.get()};
    const std::string line = emr_window_check_line(app) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    return 0;
}

}  // namespace tavo
