#include "dictation/engine_page.h"

#include <chrono>
#include <optional>

#include "platform/framework.h"
#include "shell/web_app.h"

namespace tavo {
namespace {

constexpr const char* main_label = "main";
// Long enough for a busy main thread; a worker that gives up drops its script unrun.
constexpr std::chrono::seconds main_thread_wait{5};

}  // namespace

std::vector<std::string> engine_page_origins() {
    return {std::string(web_app_origin(Environment::Production)), std::string(web_app_origin(Environment::Staging))};
}

bool eval_in_engine_page(const App& app, const std::string& script) {
    platform::Framework* fw = app.framework;
    // Captures the framework (alive for the run) and copies of the texts, never the caller's stack.
    auto run = [fw, script, origins = engine_page_origins()] {
        return fw->eval_in_document(main_label, origins, script).has_value();
    };
    if (fw->is_main_thread()) return run();
    // Posted work runs in posting order, and each worker waits for its own: one thread's
    // scripts run in the order it sent them.
    return platform::run_on_main_and_wait_for<bool>(*fw, main_thread_wait, run).value_or(false);
}

}  // namespace tavo
