/*
 * Answers the state commands in two separate steps: a builder copies values out of the shared
 * state into a plain record, and a writer turns the record into JSON without touching that state.
 * ordered_json keeps insertion order, so the order of the assignments is the order of the keys the
 * page receives.
 */
#include "pages/command_replies.h"

#include "dictation/hud_json.h"
#include "dictation/ptt_key.h"
#include "settings/hotkey_label.h"
#include "settings/key_hook_state.h"
#include "settings/settings_json.h"
#include "settings/settings_unicode.h"
#include "shell/app_state.h"
#include "shell/version.h"

namespace tavo {
namespace {

using Json = nlohmann::ordered_json;

// None becomes an explicit null, so the key stays in the reply instead of disappearing.
template <class T>
Json optional_json(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

}  // namespace

StateReply build_state_reply(const App& app) {
    auto& shared = state<AppState>(app);
    StateReply reply;
    // Copied once, so both labels below describe the same settings that go out in this reply, even
    // if they are changed meanwhile.
    reply.settings = shared.settings.get();
    // The lock is a temporary that ends with this statement, so it is not held while the labels
    // are made.
    reply.hasNote = shared.received_note.lock()->has_note();
    reply.openLabel = hotkey_label(reply.settings.hotkeys.open);
    reply.pasteLabel = hotkey_label(reply.settings.hotkeys.paste);
    reply.version = app_version();
    reply.configPath = utf8_lenient(shared.settings_path.native());
    return reply;
}

PttStateReply build_ptt_state_reply(const App& app) {
    PttStateReply reply;
    // One snapshot serves the key, its label, the mode and the template, so they cannot disagree
    // when settings are saved meanwhile.
    const Settings settings = state<AppState>(app).settings.get();
    const PttKey key = parse_ptt_key(settings.dictation.hotkey);
    auto& ptt = state<PttState>(app);
    reply.account = ptt.account.get();
    reply.hud = ptt.hud.get();
    const bool hotkey_registered = ptt.ptt_shortcut.get().has_value();
    reply.mic = ptt.mic_check_result.get();

    reply.keyLabel = ptt_key_label(key);
    reply.hotkey = settings.dictation.hotkey;
    reply.boxKeyLabel = hotkey_label(settings.dictation.hudHotkey);
    reply.mode = settings.dictation.mode;
    // Radiology takes lastTemplateId and any other kind lastClinicalTemplateId; the page gets null
    // when the chosen one is unset.
    reply.currentTemplate = settings.dictation.kind == DictationKind::Radiology
                                ? settings.dictation.lastTemplateId
                                : settings.dictation.lastClinicalTemplateId;
    // Either way of watching is enough: a running hook with no registered shortcut gives true, and
    // only the lack of both gives false.
    reply.keyWatch = hook_running().load() || hotkey_registered;
    reply.keyIsModifier = is_hook_key(key);
    reply.language = settings.dictation.language;
    return reply;
}

void write_mode_field(Json& out, DictationMode mode) { out["mode"] = mode == DictationMode::Toggle ? "toggle" : "hold"; }

void write_platform_field(Json& out, std::string_view platform) { out["platform"] = std::string(platform); }

Json state_reply_json(const StateReply& reply) {
    Json out = Json::object();
    out["settings"] = settings_to_json(reply.settings);
    out["version"] = reply.version;
    write_platform_field(out, reply.platform);
    out["accessibility"] = reply.accessibility;
    out["hasNote"] = reply.hasNote;
    out["openLabel"] = reply.openLabel;
    out["pasteLabel"] = reply.pasteLabel;
    out["configPath"] = reply.configPath;
    return out;
}

Json note_reply_json(const NoteReply& reply) {
    Json out = Json::object();
    out["hotkey"] = reply.hotkey;
    out["sectionMode"] = reply.sectionMode;
    return out;
}

Json account_info_json(const AccountInfo& account) {
    Json out = Json::object();
    out["known"] = account.known;
    out["signedIn"] = account.signed_in;
    out["enabled"] = account.enabled;
    Json templates = Json::array();
    for (const auto& ref : account.templates) templates.push_back(template_ref_json(ref));
    out["templates"] = std::move(templates);
    out["language"] = optional_json(account.language);
    out["id"] = optional_json(account.account_id);
    return out;
}

Json ptt_state_reply_json(const PttStateReply& reply) {
    Json out = Json::object();
    out["account"] = account_info_json(reply.account);
    // Indexing first adds hud at this position, which fixes its place among the keys before
    // write_hud_state fills it.
    write_hud_state(out["hud"], reply.hud);
    out["keyLabel"] = reply.keyLabel;
    out["hotkey"] = reply.hotkey;
    out["boxKeyLabel"] = reply.boxKeyLabel;
    write_mode_field(out, reply.mode);
    out["currentTemplate"] = optional_json(reply.currentTemplate);
    out["accessibility"] = reply.accessibility;
    out["inputMonitoring"] = reply.inputMonitoring;
    out["keyWatch"] = reply.keyWatch;
    out["keyIsModifier"] = reply.keyIsModifier;
    // Always null; the record has no field for it.
    out["keyNeeds"] = nullptr;
    out["mic"] = optional_json(reply.mic);
    write_platform_field(out, reply.platform);
    out["language"] = reply.language;
    return out;
}

// The -1 keeps everything on one line and false leaves non-ASCII letters unescaped; without the
// replace handler dump would throw on invalid UTF-8.
std::string reply_text(const Json& reply) { return reply.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace tavo
