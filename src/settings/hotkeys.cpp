/*
 * Registers the open, paste and Send to EMR hotkeys with the platform and keeps two process-wide
 * tables: the live grabs by id and the refusals by role. register_hotkeys parses and compares the
 * texts first, then drops every grab, takes its own hotkeys and stores what was refused. Last it
 * hands over to restart_key_watch, which takes the dictation and box hotkeys through the same grab
 * and release functions. Each table has its own lock.
 */
#include "settings/hotkeys.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "platform/locked.h"
#include "settings/hotkey_check.h"
#include "settings/hotkey_parse.h"
#include "settings/key_watch.h"
#include "shell/diag_log.h"

namespace tavo {
namespace {

// How long a worker waits for the main thread to do a registration.
constexpr std::chrono::milliseconds main_thread_deadline{5000};

platform::Locked<std::map<HotkeyRole, HotkeyFailure>>& unavailable_hotkeys() {
    static platform::Locked<std::map<HotkeyRole, HotkeyFailure>> table;
    return table;
}

// The combination behind each registration id, for matching presses.
platform::Locked<std::map<platform::ShortcutId, GlobalShortcut>>& registered() {
    static platform::Locked<std::map<platform::ShortcutId, GlobalShortcut>> table;
    return table;
}

// `what` brings its own trailing space, because the quoted text follows directly: "Open hotkey "
// and Foo give Open hotkey "Foo": and then the parser's sentence.
std::string parse_error(std::string_view what, std::string_view text, std::string_view error) {
    return fmt::format("{}\"{}\": {}", what, text, error);
}

}  // namespace

std::string_view hotkey_role_label(HotkeyRole role) {
    switch (role) {
        case role_open: return "Open TAVO";
        case role_paste: return "Paste latest note";
        case role_send_to_emr: return "Send to EMR";
        case role_dictation: return "Dictation";
        case role_dictation_box: return "Dictation box";
        // HotkeyRole is a plain byte, so values above 4 can arrive here.
        default: return "Hotkey";
    }
}

void set_hotkey_failures(std::initializer_list<HotkeyRole> roles, const std::vector<HotkeyFailure>& failures) {
    auto among = [&](HotkeyRole role) { return std::ranges::find(roles, role) != roles.end(); };
    // One lock covers erasing and inserting, so no reader sees the roles half updated. With roles
    // 0, 1 and 2, a table holding 1 and 3 and a new failure for 0, entry 1 goes, 0 comes and 3
    // stays.
    auto table = unavailable_hotkeys().lock();
    std::erase_if(*table, [&](const auto& entry) { return among(entry.first); });
    for (const HotkeyFailure& failure : failures)
        if (among(failure.role)) (*table)[failure.role] = failure;
}

std::vector<HotkeyFailure> hotkey_failures() {
    auto table = unavailable_hotkeys().lock();
    std::vector<HotkeyFailure> out;
    for (const auto& [role, failure] : *table) out.push_back(failure);
    return out;
}

unsigned taken_count(const std::vector<HotkeyFailure>& failures) {
    return static_cast<unsigned>(std::ranges::count_if(failures, &HotkeyFailure::taken_by_other_app));
}

HotkeyFailure hotkey_failure(std::string_view text, HotkeyRole role, const platform::GrabError& error) {
    return HotkeyFailure{std::string(text), error.text, role, error.kind == platform::GrabError::Kind::Taken};
}

std::expected<GlobalShortcut, platform::GrabError> grab_hotkey(const App& app, const platform::KeyCombination& keys,
                                                               bool press_only) {
    auto id = app.fw().global_shortcuts().register_shortcut(keys, press_only);
    if (!id) return std::unexpected(id.error());
    GlobalShortcut shortcut{keys.modifiers, keys.key, *id};
    registered().lock()->insert_or_assign(*id, shortcut);
    return shortcut;
}

void release_hotkey(const App& app, const GlobalShortcut& shortcut) {
    // The entry goes first, so a press that still arrives while the hotkey is being unregistered
    // finds nothing in registered_hotkey. The table lock ends with this statement and is not held
    // during the platform call.
    registered().lock()->erase(shortcut.id);
    app.fw().global_shortcuts().unregister_shortcut(shortcut.id);
}

void release_all_hotkeys(const App& app) {
    registered().lock()->clear();
    app.fw().global_shortcuts().unregister_all();
}

std::optional<GlobalShortcut> registered_hotkey(platform::ShortcutId id) {
    auto table = registered().lock();
    auto it = table->find(id);
    if (it == table->end()) return std::nullopt;
    return it->second;
}

std::expected<std::vector<HotkeyFailure>, std::string> register_hotkeys(const App& app, const Hotkeys& hotkeys,
                                                                         const EmrSettings& emr) {
    using Result = std::expected<std::vector<HotkeyFailure>, std::string>;
    if (!app.fw().is_main_thread()) {
        // The closure owns copies of the arguments and re-enters this function on the main thread,
        // where the check above lets it through. An empty `done` means the deadline passed; an
        // error about the texts arrives inside it.
        auto done = platform::run_on_main_and_wait_for<Result>(
            app.fw(), main_thread_deadline, [app, hotkeys, emr] { return register_hotkeys(app, hotkeys, emr); });
        if (!done) return std::unexpected("The hotkeys could not be registered in time.");
        return std::move(*done);
    }

    // 1-4: the texts must be usable before anything is released.
    auto open = parse_hotkey(hotkeys.open);
    if (!open) return std::unexpected(parse_error("Open hotkey ", hotkeys.open, open.error()));
    auto paste = parse_hotkey(hotkeys.paste);
    if (!paste) return std::unexpected(parse_error("Paste hotkey ", hotkeys.paste, paste.error()));
    // The parsed combinations are compared, not the texts, so another part order or letter case
    // does not hide a duplicate.
    if (*open == *paste) return std::unexpected("The two hotkeys must be different.");
    std::optional<platform::KeyCombination> send;
    // While Send to EMR is off its text is not even parsed, so a bad one cannot block the other
    // two.
    if (emr.enabled) {
        auto parsed = parse_hotkey(emr.hotkey);
        if (!parsed) return std::unexpected(parse_error("Send to EMR hotkey ", emr.hotkey, parsed.error()));
        if (*parsed == *open || *parsed == *paste)
            return std::unexpected("The Send to EMR hotkey must differ from the others.");
        send = *parsed;
    }

    // 5. This also releases the dictation key and the box hotkey; the key watch takes them again.
    release_all_hotkeys(app);

    // 6-7.
    std::vector<HotkeyFailure> failures;
    auto take = [&](const platform::KeyCombination& keys, const std::string& text, HotkeyRole role) {
        // A refusal is collected, not returned as an error, so one taken hotkey does not keep the
        // next from being registered.
        if (auto grabbed = grab_hotkey(app, keys, true); !grabbed)
            failures.push_back(hotkey_failure(text, role, grabbed.error()));
    };
    take(*open, hotkeys.open, role_open);
    take(*paste, hotkeys.paste, role_paste);
    if (send) take(*send, emr.hotkey, role_send_to_emr);
    for (const HotkeyFailure& failure : failures)
        diag_log(fmt::format("hotkey {} ({}) not available: {}", failure.text, hotkey_role_label(failure.role),
                             failure.error));

    // 8-9.
    set_hotkey_failures({role_open, role_paste, role_send_to_emr}, failures);
    if (auto* ptt = try_state<PttState>(app)) {
        // The ids in both slots ended with release_all_hotkeys. Left in place, restart_key_watch
        // would take them out and release them a second time.
        ptt->ptt_shortcut.set(std::nullopt);
        ptt->box_shortcut.set(std::nullopt);
        restart_key_watch(app);
    } else {
        // restart_key_watch ends with this same check, so only this branch has to start it.
        start_hotkey_check(app, false);
    }
    // Covers the three main roles only; refusals of the dictation and box hotkeys are found
    // through hotkey_failures.
    return failures;
}

}  // namespace tavo
