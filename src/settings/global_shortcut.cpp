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

ShortcutAction shortcut_action(const GlobalShortcut& pressed, bool press, const std::optional<GlobalShortcut>& box,
                               const std::optional<GlobalShortcut>& dictation, const Settings& settings) {
    if (box && *box == pressed) return press ? ShortcutAction::ToggleBar : ShortcutAction::None;
    if (dictation && *dictation == pressed) return press ? ShortcutAction::DictationPress : ShortcutAction::DictationRelease;
    if (!press) return ShortcutAction::None;
    if (settings.emr.enabled && text_matches(settings.emr.hotkey, pressed)) return ShortcutAction::SendToEmr;
    if (text_matches(settings.hotkeys.paste, pressed)) return ShortcutAction::Paste;
    if (text_matches(settings.hotkeys.open, pressed)) return ShortcutAction::ToggleMain;
    return ShortcutAction::None;
}

void on_global_shortcut(const App& app, platform::ShortcutId id, platform::ShortcutState press_state) {
    const std::optional<GlobalShortcut> pressed = registered_hotkey(id);
    if (!pressed) return;
    std::optional<GlobalShortcut> box;
    std::optional<GlobalShortcut> dictation;
    if (auto* ptt = try_state<PttState>(app)) {
        box = ptt->box_shortcut.get();
        dictation = ptt->ptt_shortcut.get();
    }
    const Settings settings = state<AppState>(app).settings.get();

    switch (shortcut_action(*pressed, press_state == platform::ShortcutState::Pressed, box, dictation, settings)) {
        case ShortcutAction::None: break;
        case ShortcutAction::ToggleBar: (void)platform::spawn_thread({}, [app] { toggle_dictation_bar(app); }); break;
        // Through the key-event queue, like the hook's events, so a quick tap's release can
        // never overtake its start.
        case ShortcutAction::DictationPress: send_key_event(0); break;
        case ShortcutAction::DictationRelease: send_key_event(1); break;
        case ShortcutAction::SendToEmr: {
            const ForegroundReport front = foreground_at_trigger(app);
            send_to_emr_start(app, front.usable, front.pid);
            break;
        }
        case ShortcutAction::Paste: paste_latest_note_start(app); break;
        case ShortcutAction::ToggleMain: toggle_main_window(app); break;
    }
}

void install_global_shortcut_handler(const App& app) {
    app.fw().global_shortcuts().set_handler(
        [app](platform::ShortcutId id, platform::ShortcutState press_state) { on_global_shortcut(app, id, press_state); });
}

}  // namespace tavo
