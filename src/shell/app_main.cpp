#include "shell/app_main.h"

#include <fmt/format.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "dictation/window_events.h"
#include "pages/app_context.h"
#include "pages/app_invoke.h"
#include "platform/delays.h"
#include "platform/threads.h"
#include "shell/process_values.h"
#include "shell/single_instance.h"
#include "shell/startup.h"
#include "shell/update.h"
#include "shell/window_check.h"

namespace tavo {
namespace {

constexpr std::size_t context_stack_size = 8 * 1024 * 1024;

void fail(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

}  // namespace

int app_main(int argc, char** argv, platform::Launcher& launcher) {
    // The window check answers before anything of the normal start happens.
    if (is_window_check(argc, argv)) return run_window_check(launcher);
    record_start_instant();
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);

    // The page scheme must be known before the application object exists.
    launcher.register_page_scheme();

    // A second start hands its arguments to the running instance and never sets up.
    InstanceStart instance = hand_to_running_instance(argc, argv);
    if (instance.handed_over) return instance.exit_status;

    // The context is built on a thread with a large stack; a failure inside it ends the process.
    bool context_failed = false;
    auto ran = platform::run_on_thread_and_wait(
        [&] {
            try {
                build_app_context();
            } catch (const std::exception& error) {
                std::fprintf(stderr, "[tavo-desktop] the application context failed while being built: %s\n",
                             error.what());
                context_failed = true;
            } catch (...) {
                std::fprintf(stderr, "[tavo-desktop] the application context failed while being built\n");
                context_failed = true;
            }
        },
        context_stack_size);
    if (!ran) {
        fail("unable to create thread with 8MiB stack: " + ran.error());
        return 101;
    }
    if (context_failed) return 101;

    auto framework = launcher.make_framework(argc, argv);
    auto desktop = launcher.make_desktop(*framework);
    App app{framework.get(), desktop.get()};
    install_app_command_handler(app);
    install_window_event_handler(app);
    if (auto setup = setup_app(app, arguments); !setup) {
        fail(fmt::format("error while building TAVO Desktop: {}", setup.error()));
        return 1;
    }
    serve_second_starts(app, std::move(instance.server));
    int status = framework->run_event_loop();
    stop_update_loop();  // a request under way ends now rather than at its deadline
    platform::stop_delays();  // no delay may act on windows and records that are going away
    return status;
}

}  // namespace tavo
