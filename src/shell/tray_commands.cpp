/*
 * Turns the id of a chosen tray item into its command: most branches hand over to another part of
 * the program, while settings changes, the hotkey retry, the guide and quitting are carried out
 * here. A settings change copies the stored settings, edits the copy and passes it to
 * apply_settings, so the stored ones are never edited in place. Slow work started from the menu
 * goes to a thread of its own, because the handler runs on the main thread.
 */
#include "shell/tray_commands.h"

#include <fmt/format.h>

#include <string_view>

#include "assist/assist_window.h"
#include "dictation/bar_actions.h"
#include "dictation/bar_toggle.h"
#include "emr/received_note.h"
#include "emr/send_to_emr.h"
#include "platform/threads.h"
#include "settings/apply.h"
#include "settings/hotkey_check.h"
#include "settings/hotkeys.h"
#include "shell/app_state.h"
#include "shell/bring_to_front.h"
#include "shell/diag_log.h"
#include "shell/diagnostics.h"
#include "shell/emr_window_commands.h"
#include "shell/foreground_trigger.h"
#include "shell/launch_actions.h"
#include "shell/main_window.h"
#include "shell/secondary_windows.h"
#include "shell/status_line.h"
#include "shell/tray_menu.h"
#include "shell/update.h"

namespace tavo {
namespace {

constexpr std::string_view guide_label = "dictation-guide";

// The settings as stored, changed by `change` and handed to the apply step. The marks of the
// check items are never read: they follow what the apply step stores.
template <class Change>
void apply_changed(const App& app, Change change) {
    Settings settings = state<AppState>(app).settings.get();
    change(settings);
    (void)apply_settings(app, std::move(settings));
}

}  // namespace

void on_menu_event(const App& app, const std::string& id) {
    // The two prefixed kinds come first because the rest of their id is a value, not part of a
    // fixed name.
    if (id.size() > 7 && id.starts_with("ptt-tpl:")) {
        hud_action_dispatch(app, "setTemplate", id.substr(8));
        // The template marks are not among the three that update_tray_checks sets in place, so
        // moving them takes a whole new menu.
        refresh_tray_menu(app);
        return;
    }
    if (id.size() > 8 && id.starts_with("ptt-lang:")) {
        // Nine characters are the prefix: "ptt-lang:account" passes on "account", which stands for
        // following the account's language.
        on_tray_dictation_language(app, id.substr(9));
        return;
    }

    if (id == "open") {
        show_main_window(app, LaunchAction::Open);
    } else if (id == "new-visit") {
        show_main_window(app, LaunchAction::NewVisit);
    } else if (id == "paste") {
        paste_latest_note_start(app);
    } else if (id == "send-emr") {
        // The window in front is looked up at the moment of choosing, before the send starts, and
        // its process id goes along with the request.
        ForegroundReport front = foreground_at_trigger(app);
        send_to_emr_start(app, front.usable, front.pid);
    } else if (id == "settings") {
        open_settings_window(app);
    } else if (id == "quit") {
        quit_app(app, 0);
    } else if (id == "ptt-box") {
        // The thread gets its own copy of the App, since the reference may be gone by the time it
        // runs.
        App copy = app;
        (void)platform::spawn_thread({}, [copy] { toggle_dictation_bar(copy); });
    } else if (id == "ptt-guide") {
        open_dictation_guide(app);
    } else if (id == "ptt-open-last") {
        hud_action_dispatch(app, "openReport", std::nullopt);
    } else if (id == "diag-copy") {
        copy_diagnostics(app);
    } else if (id == "diag-folder") {
        open_log_folder(app);
    } else if (id == "emr-change") {
        change_emr_window(app);
    } else if (id == "emr-forget") {
        forget_emr_window(app);
    } else if (id == "assist-learn") {
        open_assist_window(app, AssistMode::Learn);
    } else if (id == "assist-run") {
        open_assist_window(app, AssistMode::Run);
    } else if (id == "assist-stop") {
        request_assist_stop(app);
    } else if (id == "clear-note") {
        {
            // The inner block gives the note's lock back before the status is set, so it is not
            // held while the notice goes out to the tray and the windows.
            auto note = state<AppState>(app).received_note.lock();
            forget_received_note(*note);
        }
        set_status(app, "Note forgotten", true);
    } else if (id == "section-mode") {
        // The new value comes from the stored setting: when false is stored, true is applied,
        // whatever mark the item shows at that moment.
        apply_changed(app, [](Settings& s) { s.sectionMode = !s.sectionMode; });
    } else if (id == "env-production") {
        apply_changed(app, [](Settings& s) { s.environment = Environment::Production; });
    } else if (id == "env-staging") {
        apply_changed(app, [](Settings& s) { s.environment = Environment::Staging; });
    } else if (id == "hotkeys-retry") {
        retry_hotkeys(app);
    } else if (id == "update-restart") {
        update_restart(app);
    }
}

void on_tray_dictation_language(const App& app, const std::string& code) {
    Settings settings = state<AppState>(app).settings.get();
    // Choosing the language already marked ends here, without a log line or a run of the apply
    // step.
    if (settings.dictation.language == code) return;
    settings.dictation.language = code;
    // The code itself stays out of the log.
    diag_log(fmt::format("dictation language set ({})", code == "account" ? "account" : "chosen"));
    (void)apply_settings(app, std::move(settings));
}

void retry_hotkeys(const App& app) {
    Settings settings = state<AppState>(app).settings.get();
    // Both sets go in together, as the EMR hotkey lives in its own part of the settings. On an
    // error the reason is logged and no check is started.
    auto registered = register_hotkeys(app, settings.hotkeys, settings.emr);
    if (!registered) {
        diag_log(fmt::format("hotkeys: {}", registered.error()));
        return;
    }
    start_hotkey_check(app, true);
}

void open_dictation_guide(const App& app) {
    // An existing guide window is reused, so choosing the item twice does not build a second one.
    if (app.fw().window_exists(std::string(guide_label))) {
        bring_to_front(app, std::string(guide_label));
        return;
    }
    App copy = app;
    if (auto started = platform::spawn_thread({}, [copy] { build_dictation_guide(copy); }); !started)
        diag_log(fmt::format("could not open the dictation guide: {}", started.error()));
}

void quit_app(const App& app, int status) {
    // The grabs would go with the display connection anyway; releasing them first means a
    // new copy started right away finds them free.
    if (app.fw().is_main_thread()) {
        // On the main thread the hotkeys are released directly. From another thread the release is
        // posted, and it has to come before the quit request below, since the event loop must
        // still be running to carry it out.
        release_all_hotkeys(app);
    } else {
        App copy = app;
        (void)app.fw().post([copy] { release_all_hotkeys(copy); });
    }
    app.fw().quit(status);
}

}  // namespace tavo
