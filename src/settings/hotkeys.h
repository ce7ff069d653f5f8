#pragma once
// The global hotkeys: their roles, the table of hotkeys the system refused, the registration
// of the three main hotkeys, and the grabs behind every role.
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dictation/ptt_state.h"
#include "platform/global_shortcuts.h"
#include "settings/settings.h"
#include "shell/app.h"

namespace tavo {

// 0 open, 1 paste, 2 Send to EMR, 3 dictation key, 4 dictation box.
using HotkeyRole = std::uint8_t;

inline constexpr HotkeyRole role_open = 0;
inline constexpr HotkeyRole role_paste = 1;
inline constexpr HotkeyRole role_send_to_emr = 2;
inline constexpr HotkeyRole role_dictation = 3;
inline constexpr HotkeyRole role_dictation_box = 4;

// "Open TAVO", "Paste latest note", "Send to EMR", "Dictation", "Dictation box".
std::string_view hotkey_role_label(HotkeyRole role);

// A hotkey that the system refused.
struct HotkeyFailure {
    std::string text;   // exactly as in the settings
    std::string error;  // the refusal's sentence
    HotkeyRole role = 0;
    // Whether another program holds it (rather than a key the keyboard lacks, or a second
    // use inside this program).
    bool taken_by_other_app = false;
    bool operator==(const HotkeyFailure&) const = default;
};

// The process-wide table of refused hotkeys, at most one per role: replaces the entries of
// `roles` with the failures of those roles (a later failure of a role wins).
void set_hotkey_failures(std::initializer_list<HotkeyRole> roles, const std::vector<HotkeyFailure>& failures);
// Every entry in ascending role order.
std::vector<HotkeyFailure> hotkey_failures();

// How many of the failures another program holds.
unsigned taken_count(const std::vector<HotkeyFailure>& failures);

// Unregisters every hotkey of the program, then registers the open, paste and (while on)
// Send to EMR hotkeys, logging each refusal, and re-arms the dictation key watch. The error
// says why the texts themselves cannot be used; nothing was changed then. Any thread: off the
// main thread the work is done there and waited for.
std::expected<std::vector<HotkeyFailure>, std::string> register_hotkeys(const App& app, const Hotkeys& hotkeys,
                                                                         const EmrSettings& emr);

// The grabs behind the roles. Main thread only.
std::expected<GlobalShortcut, platform::GrabError> grab_hotkey(const App& app, const platform::KeyCombination& keys,
                                                               bool press_only);
void release_hotkey(const App& app, const GlobalShortcut& shortcut);
void release_all_hotkeys(const App& app);
// The registered hotkey behind an id, while it is registered.
std::optional<GlobalShortcut> registered_hotkey(platform::ShortcutId id);

// A failure record of a refused grab.
HotkeyFailure hotkey_failure(std::string_view text, HotkeyRole role, const platform::GrabError& error);

}  // namespace tavo
