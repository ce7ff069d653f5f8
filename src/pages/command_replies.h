#pragma once
// The reply records of the app commands that answer with more than null, and their JSON
// forms: compact, keys in the records' order.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "dictation/ptt_state.h"
#include "settings/settings.h"
#include "shell/app.h"

namespace tavo {

// The platform word of both replies. The pages only ask whether it is "macos"; everything
// else gets the non-mac wording and shortcuts.
inline constexpr std::string_view reply_platform = "linux";

// The answer of `get_state` and of a successful `save_settings`.
struct StateReply {
    Settings settings;
    std::string version;
    std::string_view platform = reply_platform;
    bool accessibility = true;
    bool hasNote = false;
    std::string openLabel;
    std::string pasteLabel;
    std::string configPath;  // display text: bytes that are not UTF-8 show as U+FFFD
};

// The answer of a successful `receive_note`.
struct NoteReply {
    std::string hotkey;
    bool sectionMode = false;
};

// The answer of `get_ptt_state`.
struct PttStateReply {
    AccountInfo account;
    HudState hud;
    std::string keyLabel;
    std::string hotkey;
    std::string boxKeyLabel;
    DictationMode mode = DictationMode::Hold;
    std::optional<std::string> currentTemplate;
    bool accessibility = true;
    bool inputMonitoring = true;
    bool keyWatch = false;
    bool keyIsModifier = false;
    std::optional<std::string> mic;
    std::string_view platform = reply_platform;
    std::string language;
};

// Copies the settings out of AppState, then looks at the note slot (one lock at a time).
StateReply build_state_reply(const App& app);
// Reads, one lock at a time: settings, account, bar view, registered dictation hotkey,
// microphone outcome.
PttStateReply build_ptt_state_reply(const App& app);

// "toggle" for the toggle mode, "hold" for every other value.
void write_mode_field(nlohmann::ordered_json& out, DictationMode mode);
void write_platform_field(nlohmann::ordered_json& out, std::string_view platform);

nlohmann::ordered_json state_reply_json(const StateReply& reply);
nlohmann::ordered_json note_reply_json(const NoteReply& reply);
nlohmann::ordered_json account_info_json(const AccountInfo& account);
nlohmann::ordered_json ptt_state_reply_json(const PttStateReply& reply);

// The compact text of a reply (no spaces or line breaks); text that is not UTF-8 gets U+FFFD
// rather than failing.
std::string reply_text(const nlohmann::ordered_json& reply);

}  // namespace tavo
