#include "settings/apply.h"

#include <fmt/format.h>

#include <optional>

#include "dictation/bar_view.h"
#include "dictation/ptt_state_setup.h"
#include "dictation/ptt_state.h"
#include "settings/hotkey_label.h"
#include "settings/hotkey_parse.h"
#include "settings/hotkeys.h"
#include "settings/key_watch.h"
#include "settings/other_copy.h"
#include "settings/settings_file.h"
#include "settings/settings_normalize.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"
#include "shell/main_window.h"
#include "shell/settings_changed.h"
#include "shell/tray.h"
#include "shell/tray_menu.h"

namespace tavo {
namespace {

// A refusal that the current settings already had: it is the notice's to report, not a
// reason to refuse this change.
bool failure_is_old(const HotkeyFailure& failure, const Settings& current) {
    switch (failure.role) {
        case role_open: return failure.text == current.hotkeys.open;
        case role_paste: return failure.text == current.hotkeys.paste;
        case role_send_to_emr: return current.emr.enabled && failure.text == current.emr.hotkey;
        default: return false;
    }
}

std::string refusal_reason(const App& app) {
    if (auto copy = find_other_copy(app)) return fmt::format("{} is also running and probably has it", *copy);
    return "another app already uses it";
}

std::expected<void, std::string> refuse(std::string text) {
    // Tray callers drop the text; the log keeps it.
    diag_log(fmt::format("settings: {}", text));
    return std::unexpected(std::move(text));
}

}  // namespace

std::expected<void, std::string> apply_settings(const App& app, Settings settings) {
    auto& shared = state<AppState>(app);
    const Settings next = normalize_settings(std::move(settings));
    const Settings current = shared.settings.get();  // every comparison below is against this

    // 1. Only a clash that the change brings in stops it.
    if (auto clash = box_hotkey_conflict(next); clash && !box_hotkey_conflict(current)) return refuse(*clash);

    // 2. Texts compared byte for byte.
    const bool emr_changed = next.emr.enabled != current.emr.enabled || next.emr.hotkey != current.emr.hotkey;
    const bool hotkeys_changed =
        next.hotkeys.open != current.hotkeys.open || next.hotkeys.paste != current.hotkeys.paste || emr_changed;

    // 3.
    if (hotkeys_changed) {
        auto registered = register_hotkeys(app, next.hotkeys, next.emr);
        if (!registered) {
            (void)register_hotkeys(app, current.hotkeys, current.emr);
            return refuse(registered.error());
        }
        for (const HotkeyFailure& failure : *registered) {
            if (failure_is_old(failure, current)) continue;
            (void)register_hotkeys(app, current.hotkeys, current.emr);
            return refuse(fmt::format("Could not use {}: {}.", hotkey_label(failure.text), refusal_reason(app)));
        }
    }

    // 4. The next paste starts again at the first section.
    if (next.sectionMode != current.sectionMode) shared.received_note.lock()->section_cursor = 0;

    // 5.
    if (auto written = write_settings(next, shared.settings_path); !written) {
        // The stored settings stay the old ones, so the hotkeys must be theirs again: left
        // with the new grabs, every changed hotkey would answer to a text nobody stored.
        if (hotkeys_changed) (void)register_hotkeys(app, current.hotkeys, current.emr);
        return refuse(fmt::format("Could not save settings: {}", written.error()));
    }

    // 6.
    shared.settings.set(next);

    // 7.
    if (next.environment != current.environment) navigate_main_home(app, LaunchAction::None);

    auto* ptt = try_state<PttState>(app);
    const DictationSettings& now = next.dictation;
    const DictationSettings& before = current.dictation;

    // 8.
    if (ptt && now.mode != before.mode) ptt->key_session.lock()->toggle = now.mode == DictationMode::Toggle;

    // 9.
    if (ptt && (now.hotkey != before.hotkey || now.hudHotkey != before.hudHotkey)) restart_key_watch(app);

    // 10.
    if (ptt && now.kind != before.kind) {
        ptt->hud.lock()->kind = hud_kind_text(now.kind);
        push_hud_state(app);
    }

    // 11.
    if (hotkeys_changed) {
        // The menu's hotkey labels changed. This port keeps the one icon (and its tooltip)
        // and takes the new menu with a new record.
        shared.tray.take();
        (void)build_tray_icon(app);
    } else if (now.hotkey != before.hotkey || now.hudHotkey != before.hudHotkey || now.mode != before.mode ||
               now.lastTemplateId != before.lastTemplateId ||
               now.lastClinicalTemplateId != before.lastClinicalTemplateId || now.kind != before.kind ||
               now.language != before.language) {
        refresh_tray_menu(app);
    } else {
        update_tray_checks(app, next.environment, next.sectionMode);
    }

    // 12.
    emit_settings_changed(app);
    return {};
}

}  // namespace tavo
