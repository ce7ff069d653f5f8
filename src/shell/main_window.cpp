/*
 * Opens, retitles and navigates the main window from worker threads, handing each window operation
 * to the main thread and waiting for it with a deadline. A request to show a missing window claims
 * `main_window_opening` and starts a build of up to three attempts that share one Build. Every end
 * of a build goes through `finish_build`, which releases the claim and deals with an address left
 * in `pending_main_url` meanwhile. An end that skipped it would block all later builds.
 */
#include "shell/main_window.h"

#include <memory>
#include <optional>

#include <fmt/format.h>

#include "pages/app_context.h"
#include "pages/embedded_assets.h"
#include "platform/delays.h"
#include "shell/app_state.h"
#include "shell/bring_to_front.h"
#include "shell/diag_log.h"
#include "shell/main_window_hooks.h"
#include "shell/status_line.h"
#include "shell/status_page.h"

namespace tavo {
namespace {

using namespace std::chrono_literals;

// At namespace scope, so the lambdas below use it without capturing it.
const std::string main_window_label{main_label};

// Runs a window operation on the main thread for a worker; an error when it did not run.
std::expected<void, std::string> on_main(const App& app, std::function<std::expected<void, std::string>()> work) {
    // Two results are nested: the outer one is empty when the main thread did not deliver in time,
    // the inner one is the operation's own. As the wait can end early, callers pass closures that
    // hold copies, not references to their locals.
    auto result = platform::run_on_main_and_wait_for<std::expected<void, std::string>>(app.fw(), window_op_deadline,
                                                                                       std::move(work));
    if (!result) return std::unexpected(std::string("the main thread did not take the window operation"));
    return *result;
}

bool main_exists(const App& app) {
    platform::Framework* fw = app.framework;
    auto exists = platform::run_on_main_and_wait_for<bool>(
        *fw, window_op_deadline, [fw] { return fw->window_exists(main_window_label); });
    // No answer within the deadline counts as no window.
    return exists.value_or(false);
}

Environment current_environment(const App& app) { return state<AppState>(app).settings.lock()->environment; }

// The bridge script, as the build embedded it.
std::expected<std::string, std::string> bridge_script() {
    const AppContext* context = app_context();
    const EmbeddedPages pages = context ? context->pages : embedded::embedded_pages();
    const PageFile* file = find_page_file(pages, "/bridge.js");
    if (!file) return std::unexpected(std::string("the bridge script is not embedded"));
    return decompress_page_file(*file);
}

std::expected<void, std::string> create_main(const App& app, Environment environment, const std::string& url) {
    // Fetched before any window work, so a missing script fails the attempt without creating a
    // window.
    auto script = bridge_script();
    if (!script) return std::unexpected(script.error());
    platform::WindowSpec spec;
    spec.label = main_window_label;
    spec.url = url;
    spec.title = main_window_title(environment);
    spec.width = main_width;
    spec.height = main_height;
    platform::BrowserOptions options;
    options.min_width = main_min_width;
    options.min_height = main_min_height;
    options.top_frame_script = std::move(*script);
    options.autoplay_without_gesture = true;
    options.page_may_write_clipboard = true;
    options.hooks = main_window_hooks(app);
    platform::Framework* fw = app.framework;
    return on_main(app, [fw, spec, options] { return fw->window_ops().create_browser_window(spec, options); });
}

// One build of the main window, shared by its attempts.
struct Build {
    App app;
    Environment environment;
    // Chosen once in `main_window_thread`, so a retry opens the same address as the first attempt.
    std::string target;
};

void finish_build(const std::shared_ptr<Build>& build) {
    auto& shared = state<AppState>(build->app);
    // Released first: from here on another request may start a build of its own.
    shared.main_window_opening.store(false);
    auto pending = shared.pending_main_url.take();
    if (!pending) return;
    if (!main_exists(build->app)) {
        // Kept for the next build rather than dropped: it may be a sign-in coming back.
        auto slot = shared.pending_main_url.lock();
        // An address that arrived in the meantime is newer and wins; `main_window_thread` takes
        // the slot's content at the next build.
        if (!*slot) *slot = std::move(pending);
        return;
    }
    platform::Framework* fw = build->app.framework;
    std::string url = status_page_url(build->environment, *pending, std::nullopt);
    (void)on_main(build->app, [fw, url] { return fw->window_ops().navigate(main_window_label, url); });
    bring_to_front(build->app, main_window_label);
}

void build_attempt(const std::shared_ptr<Build>& build, int attempt) {
    const App& app = build->app;
    auto created = create_main(app, build->environment, status_page_url(build->environment, build->target, std::nullopt));
    if (created) {
        platform::Framework* fw = app.framework;
        App copy = app;
        // Posted without waiting, because the handler makes its window calls directly and must run
        // on the main thread. If the post fails, the window still opens and only the log tells.
        if (!fw->post([copy] { add_mic_permission_handler(copy); }))
            diag_log("microphone permission handler: the main thread does not take work");
        bring_to_front(app, main_window_label);
        finish_build(build);
        return;
    }
    diag_log(fmt::format("could not open the TAVO window (attempt {} of {}): {}", attempt, main_build_attempts,
                         created.error()));
    // A failed attempt may still leave a window with this label, for instance when the wait ran
    // out first. It is destroyed so that the next attempt can use the label. Test and destroy are
    // one piece of main-thread work, so nothing else on that thread comes between them.
    platform::Framework* fw = app.framework;
    (void)on_main(app, [fw]() -> std::expected<void, std::string> {
        if (fw->window_exists(main_window_label)) return fw->window_ops().destroy(main_window_label);
        return {};
    });
    if (attempt == main_build_attempts) {
        set_status(app, "TAVO window could not open; use the tray to try again", false);
        finish_build(build);
        return;
    }
    // Attempt 1 is followed by 1.5 s and attempt 2 by 3 s; the last attempt has returned above.
    auto pause = attempt == 1 ? 1500ms : 3000ms;
    // When the next attempt cannot be scheduled, the build ends here, or the claim would stay set.
    if (!platform::run_after(pause, [build, attempt] { build_attempt(build, attempt + 1); })) finish_build(build);
}

}  // namespace

std::string main_window_title(Environment environment) {
    return environment == Environment::Staging ? "TAVO (Staging)" : "TAVO";
}

std::expected<void, std::string> set_window_title(const App& app, const std::string& label, const std::string& text) {
    platform::Framework* fw = app.framework;
    return on_main(app, [fw, label, text] { return fw->window_ops().set_title(label, text); });
}

void main_window_thread(const App& app, Environment environment, LaunchAction action) {
    auto& shared = state<AppState>(app);
    auto build = std::make_shared<Build>(Build{app, environment, {}});
    // A waiting address goes before the action's own, so a build started for Open or NewVisit
    // still lands on it.
    if (auto pending = shared.pending_main_url.take()) {
        build->target = std::move(*pending);
    } else {
        build->target = app_url(environment, action == LaunchAction::NewVisit).text;
    }
    build_attempt(build, 1);
}

void show_main_window(const App& app, LaunchAction action) {
    Environment environment = current_environment(app);
    if (main_exists(app)) {
        // Other actions leave the page as it is and only raise the window.
        if (action == LaunchAction::NewVisit) navigate_main_home(app, action);
        bring_to_front(app, main_window_label);
        return;
    }
    auto& shared = state<AppState>(app);
    // `exchange` returns the old value, so of several callers at once just the one that read false
    // goes on to build.
    if (shared.main_window_opening.exchange(true)) return;
    App copy = app;
    if (!platform::run_after(0ms, [copy, environment, action] { main_window_thread(copy, environment, action); }))
        shared.main_window_opening.store(false);
}

void navigate_main_home(const App& app, LaunchAction action) {
    if (!main_exists(app)) return;
    // Read afresh, so after a change of the environment setting both title and address follow the
    // new one.
    Environment environment = current_environment(app);
    (void)set_window_title(app, main_window_label, main_window_title(environment));
    std::string url = status_page_url(environment, app_url(environment, action == LaunchAction::NewVisit).text,
                                      std::nullopt);
    platform::Framework* fw = app.framework;
    (void)on_main(app, [fw, url] { return fw->window_ops().navigate(main_window_label, url); });
}

void open_in_main_window(const App& app, std::string_view text) {
    auto address = parse_web_address(text);
    // The window loads nothing from here but addresses that parse and belong to the service.
    if (!address || !is_service_url(*address)) return;
    if (!main_exists(app)) {
        show_main_window(app, LaunchAction::Open);
        return;
    }
    platform::Framework* fw = app.framework;
    // The parsed address is loaded, not the caller's text, so what was checked is what opens.
    std::string url = address->text;
    (void)on_main(app, [fw, url] { return fw->window_ops().navigate(main_window_label, url); });
    bring_to_front(app, main_window_label);
}

void show_status_page(const App& app, const WebAddress& address, std::string_view reason) {
    // Only the host is logged; path and query stay out of the line.
    diag_log(fmt::format("tavo unreachable ({}): {}", reason, address.host));
    std::string url = status_page_url(current_environment(app), address.text, reason);
    platform::Framework* fw = app.framework;
    (void)on_main(app, [fw, url]() -> std::expected<void, std::string> {
        // Tested inside the main-thread work, so the window cannot go away on that thread between
        // test and navigation. Having no window is no error.
        if (!fw->window_exists(main_window_label)) return {};
        return fw->window_ops().navigate(main_window_label, url);
    });
}

void add_mic_permission_handler(const App& app) {
    platform::Framework& fw = app.fw();
    // This runs some time after it was posted, and the window may be gone by then.
    if (!fw.window_exists(main_window_label)) {
        diag_log("microphone permission: no WebView2");
        return;
    }
    auto registered = fw.window_ops().set_permission_handler(main_window_label, on_permission_requested);
    if (!registered) diag_log(fmt::format("microphone permission handler: {}", registered.error()));
}

}  // namespace tavo
