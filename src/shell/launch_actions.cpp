/*
 * Turns words from arguments, links and other callers into a LaunchAction and runs it.
 * launch_action demands a prefix and passes the rest to action_word, which callers with an already
 * separated word can use directly. dispatch_action logs the action and hands it to the matching
 * window, paste or send function. Pasting runs on a worker guarded by the shared paste_busy flag.
 */
#include "shell/launch_actions.h"

#include <fmt/format.h>

#include "shell/diag_log.h"
#include "assist/assist_window.h"
#include "emr/note_paste.h"
#include "emr/send_to_emr.h"
#include "shell/foreground_trigger.h"
#include "shell/main_window.h"
#include "shell/secondary_windows.h"
#include "shell/app_state.h"
#include "platform/threads.h"

namespace tavo {

LaunchAction action_word(std::string_view word) {
    while (!word.empty() && word.front() == '/') word.remove_prefix(1);
    while (!word.empty() && word.back() == '/') word.remove_suffix(1);
    std::string lower(word);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // An empty word means Open, so a link that names nothing still opens the program; "/Settings/"
    // arrives here as "settings".
    if (lower.empty() || lower == "open") return LaunchAction::Open;
    if (lower == "new" || lower == "newvisit" || lower == "new-visit") return LaunchAction::NewVisit;
    if (lower == "settings") return LaunchAction::Settings;
    if (lower == "paste") return LaunchAction::Paste;
    if (lower == "sendtoemr" || lower == "send-to-emr") return LaunchAction::SendToEmr;
    if (lower == "emrassist" || lower == "emr-assist") return LaunchAction::EmrAssist;
    return LaunchAction::None;
}

LaunchAction launch_action(std::string_view argument) {
    std::string_view rest;
    if (argument.starts_with("--")) {
        rest = argument.substr(2);
    } else if (argument.starts_with("/")) {
        rest = argument.substr(1);
    } else {
        return LaunchAction::None;
    }
    // A bare "--" or "/" names no action. Without this test action_word would read the empty rest
    // as Open.
    if (rest.empty()) return LaunchAction::None;
    return action_word(rest);
}

LaunchAction launch_action_of_arg(std::string argument) { return launch_action(argument); }

std::string_view launch_action_name(LaunchAction action) {
    switch (action) {
        case LaunchAction::Open: return "Open";
        case LaunchAction::NewVisit: return "NewVisit";
        case LaunchAction::Settings: return "Settings";
        case LaunchAction::Paste: return "Paste";
        case LaunchAction::SendToEmr: return "SendToEmr";
        case LaunchAction::EmrAssist: return "EmrAssist";
        case LaunchAction::None: break;
    }
    return "None";
}

void dispatch_action(const App& app, LaunchAction action) {
    if (action == LaunchAction::None) return;
    diag_log(fmt::format("action: {}", launch_action_name(action)));
    switch (action) {
        case LaunchAction::Settings: open_settings_window(app); break;
        case LaunchAction::Paste: paste_latest_note_start(app); break;
        case LaunchAction::SendToEmr: {
            // The foreground window is read before the send starts, so that the send gets the
            // window in front at the trigger.
            auto [usable, pid] = foreground_at_trigger(app);
            send_to_emr_start(app, usable, pid);
            break;
        }
        case LaunchAction::EmrAssist: open_assist_window(app, AssistMode::Run); break;
        case LaunchAction::Open:
        case LaunchAction::NewVisit: show_main_window(app, action); break;
        case LaunchAction::None: break;
    }
}

}  // namespace tavo

namespace tavo {

void paste_latest_note_start(const App& app) {
    auto& shared = state<AppState>(app);
    // exchange returns the old value, so of two simultaneous calls only one sees false and goes
    // on.
    if (shared.paste_busy.exchange(true)) return;
    auto started = platform::spawn_thread({}, [app] { paste_received_note(app); });
    if (!started) {
        // No worker will run, so the flag is given back here; left set, it would turn away every
        // later paste. After a successful start this function leaves it set.
        shared.paste_busy.store(false);
        diag_log(fmt::format("paste: could not start the paste worker: {}", started.error()));
    }
}

}  // namespace tavo
