#include "settings/global_shortcut.h"

#include "dictation/bar_toggle.h"
#include "emr/send_to_emr.h"
#include "platform/threads.h"
#include "settings/hotkey_parse.h"
#include "settings/hotkeys.h"
#include "shell/app_state.h"
#include "shell/foreground_trigger.h"
#include "shell/launch_actions.h"
#include "shell/main_window.h"
#include "shell/process_values.h"

namespace tavo {
namespace {

bool slot_matches(platform::Locked<std::optional<GlobalShortcut>>& slot, const GlobalShortcut& pressed) {
    const std::optional<GlobalShortcut> stored = slot.get();
    return stored && *stored == pressed;
}

bool text_matches(const std::string& text, const GlobalShortcut& pressed) {
    auto parsed = parse_hotkey(text);
    return parsed && parsed->modifiers == pressed.modifiers && parsed->key == pressed.key;
}

void toggle_main_window(const App& app) {
    auto& fw = app.fw();
    if (!fw.window_exists("main")) {
        show_main_window(app, LaunchAction::Open);
        return;
    }
    // A visibility question that fails counts as hidden: the window is shown.
    if (auto visible = fw.window_visible("main"); visible && *visible) {
        (void)fw.hide_window("main");
        return;
    }
    show_main_window(app, LaunchAction::Open);
}

}  // namespace

void on_global_shortcut(const App& app, platform::ShortcutId id, platform::ShortcutState press_state) {
    const std::optional<GlobalShortcut> pressed = registered_hotkey(id);
    if (!pressed) return;
    const bool press = press_state == platform::ShortcutState::Pressed;

    if (auto* ptt = try_state<PttState>(app)) {
        // The box wins a tie with any other role.
        if (slot_matches(ptt->box_shortcut, *pressed)) {
            if (press) (void)platform::spawn_thread({}, [app] { toggle_dictation_bar(app); });
            return;
        }
        // Through the key-event queue, like the hook's events, so a quick tap's release can
        // never overtake its start.
        if (slot_matches(ptt->ptt_shortcut, *pressed)) {
            send_key_event(press ? 0 : 1);
            return;
        }
    }
    if (!press) return;

    const Settings settings = state<AppState>(app).settings.get();
    if (settings.emr.enabled && text_matches(settings.emr.hotkey, *pressed)) {
        const ForegroundReport front = foreground_at_trigger(app);
        send_to_emr_start(app, front.usable, front.pid);
        return;
    }
    if (text_matches(settings.hotkeys.paste, *pressed)) {
        paste_latest_note_start(app);
        return;
    }
    if (text_matches(settings.hotkeys.open, *pressed)) toggle_main_window(app);
}

void install_global_shortcut_handler(const App& app) {
    app.fw().global_shortcuts().set_handler(
        [app](platform::ShortcutId id, platform::ShortcutState press_state) { on_global_shortcut(app, id, press_state); });
}

}  // namespace tavo
