/*
 * Brings the program from an empty framework to its first actions, in a fixed order. Settings are
 * loaded into AppState first, since later steps read them from there, and each subsystem's state
 * is registered before the work that follows it. Slow window building goes to separate threads,
 * while tray, hotkeys and links are set up in line. An error return stops the program; failures
 * the user can work around are logged and passed over.
 */
#include "shell/startup.h"

#include <fmt/format.h>

#include <memory>

#include "assist/assist_state.h"
#include "dictation/hud_window.h"
#include "dictation/key_events.h"
#include "dictation/ptt_state.h"
#include "dictation/ptt_state_setup.h"
#include "dictation/visit_state.h"
#include "emr/emr_state.h"
#include "emr/foreground_hook.h"
#include "platform/threads.h"
#include "settings/global_shortcut.h"
#include "settings/hotkeys.h"
#include "settings/settings_load.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"
#include "shell/links.h"
#include "shell/process_values.h"
#include "shell/secondary_windows.h"
#include "shell/start_actions.h"
#include "shell/status_line.h"
#include "shell/tray.h"
#include "shell/update.h"
#include "shell/version.h"

namespace tavo {

std::expected<void, std::string> setup_app(const App& app, const std::vector<std::string>& arguments) {
    auto& fw = app.fw();

    // 1-2. The log first, so every later step can be read in it.
    if (auto logs = fw.log_dir()) open_diag_log(*logs);
    // Runs whether or not a log folder was found, as a missing folder does not stop the start.
    diag_log(fmt::format("startup: TAVO Desktop {} on {} ({})", app_version(), "linux", "x86_64"));
    diag_log(fmt::format("startup: setup begins (+{} ms)", elapsed_ms()));

    // 3-5. Settings; start-up never fails on their content.
    auto config = fw.config_dir();
    // Unlike bad settings content, a missing configuration folder is fatal, because there is no
    // path to load from or to give AppState.
    if (!config) return std::unexpected(config.error());
    std::filesystem::path settings_file = *config / "settings.json";
    Settings loaded = load_settings(settings_file);
    // Must come before the state<AppState> lookups below and before any thread that might report a
    // status.
    fw.states().manage(std::make_unique<AppState>(settings_file, loaded));

    // 6.
    fw.states().manage(make_ptt_state(loaded));
    fw.states().manage(std::make_unique<VisitState>());
    fw.states().manage(std::make_unique<UpdateState>());

    // 7. The update task, only with an update channel.
    if (auto endpoint = update_endpoint()) {
        run_update_loop(app, *endpoint);
    } else {
        diag_log("update: no update channel in this build");
    }

    // 8. Dictation key events: the sink is set only once the thread is there to drain it.
    auto channel = std::make_shared<KeyEventChannel>();
    if (!platform::spawn_thread("ptt-key-events", [channel, app] { ptt_key_event_loop(channel, app); }))
        return std::unexpected("key event thread");
    // The thread and the sink share the channel, so it lives as long as either holds it. Key
    // events sent before this line find no sink and are dropped.
    key_event_sink().set([channel](PttKeyEvent event) { channel->send(event); });

    // 9.
    if (!platform::spawn_thread({}, [app] { build_ptt_hud_thread(app); }))
        return std::unexpected("dictation bar thread");

    // 10.
    fw.states().manage(std::make_unique<EmrState>());
    fw.states().manage(std::make_unique<AssistState>());
    // The builds wait for the main thread, which this function is occupying, so they are given a
    // thread of their own and set-up carries on without them.
    if (!platform::spawn_thread({}, [app] { startup_windows_thread(app); }))
        return std::unexpected("start-up windows thread");

    // 11. Other applications expose their controls only while the session's accessibility is on.
    app.desk().accessibility().ensure_enabled();
    diag_log(fmt::format("accessibility: {}", true));

    // 12-14.
    Settings settings = state<AppState>(app).settings.get();
    // A missing tray icon ends the start, whereas failed hotkeys below only produce a log line and
    // a status.
    if (auto tray = build_tray_icon(app); !tray) return std::unexpected(tray.error());
    install_global_shortcut_handler(app);
    if (auto hotkeys = register_hotkeys(app, settings.hotkeys, settings.emr)) {
        diag_log(fmt::format("hotkeys registered ({} taken by another app)", taken_count(*hotkeys)));
    } else {
        diag_log(fmt::format("hotkeys: {}", hotkeys.error()));
        // Not cleared automatically: the message stays until another status replaces it.
        set_status(app, "Hotkey unavailable, see Settings", false);
    }
    diag_log(fmt::format("startup: tray and hotkeys ready (+{} ms)", elapsed_ms()));

    // 15.
    register_link_schemes(app);
    std::vector<std::string> links = start_links(app);

    // 16-17.
    StartLinkRules rules{start_link_action, sign_in_return};  // links never paste or type into the EMR
    StartActions start = collect_start_actions(arguments, links, settings.environment, rules);
    // Stored before the actions are dispatched, so an action that opens the main window can
    // already find the sign-in address.
    if (start.pending_main_url) state<AppState>(app).pending_main_url.set(start.pending_main_url);
    // The list holds at least one entry, so even a bare start dispatches Open.
    for (LaunchAction action : start.actions) dispatch_action(app, action);
    return {};
}

// Takes App by value so the thread works on its own copy.
void startup_windows_thread(App app) { build_startup_windows(app); }

void build_startup_windows(const App& app) {
    // The posted task may run after this function has returned, so it captures a copy instead of
    // the reference.
    App copy = app;
    (void)app.fw().post([copy] { (void)foreground_hook(copy); });
    // The two cards are independent: if this one fails, the error is logged and the next is still
    // built.
    if (auto review = build_secondary_window(app, SecondaryWindow::EmrReview))
        diag_log(fmt::format("startup: Send to EMR window built (+{} ms)", elapsed_ms()));
    else
        diag_log(fmt::format("send to EMR card: {}", review.error()));
    if (auto assist = build_secondary_window(app, SecondaryWindow::EmrAssist))
        diag_log(fmt::format("startup: EMR Assist window built (+{} ms)", elapsed_ms()));
    else
        diag_log(fmt::format("EMR Assist card: {}", assist.error()));
}

}  // namespace tavo
