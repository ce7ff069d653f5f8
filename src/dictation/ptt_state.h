#pragma once
// The shared state of dictation: the push-to-talk key session, what the page engine reported
// about the account, the dictation bar's view and geometry, and what a delivery needs later.
// One record per program, registered at start-up with its clock base taken then.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/locked.h"
#include "settings/settings.h"

namespace platform {
// An element of another application's accessibility tree; the accessibility port defines it.
// Dropping the last reference releases it.
class AccessibleElement;
}  // namespace platform

namespace tavo {

enum class KeySessionStatus : std::uint8_t {
    Idle = 0,
    Recording = 1,
    Writing = 2,  // stopped, waiting for the engine's result
};

// The push-to-talk key session; every key event is one step on it under its lock.
struct KeySession {
    std::uint64_t next_id = 1;  // each start takes this as its session id
    KeySessionStatus status = KeySessionStatus::Idle;
    bool latched = false;  // hands-free: the next press finishes
    bool paused = false;
    std::uint64_t session_id = 0;
    std::uint64_t pressed_at = 0;  // milliseconds on the PttState clock
    bool toggle = false;           // kept current from the dictation mode setting
    bool key_down = false;
    bool stop_on_release = false;
    bool ignore_release = false;
};

// A template offered to the account.
struct TemplateRef {
    std::string id;
    std::string name;
    DictationKind kind = DictationKind::Clinical;
    bool operator==(const TemplateRef&) const = default;
};

// What the engine last reported about the account; only its ready event writes it.
struct AccountInfo {
    std::vector<TemplateRef> templates;
    std::optional<std::string> language;    // the account's dictation language code
    std::optional<std::string> account_id;  // also the key of the account's EMR approval
    bool known = false;                     // a ready event arrived
    bool signed_in = false;
    bool enabled = false;  // dictation is on for the account
    bool operator==(const AccountInfo&) const = default;
};

struct Microphone {
    std::string id;
    std::string label;
    bool operator==(const Microphone&) const = default;
};

struct NoteLanguage {
    std::int64_t id = 0;
    std::string label;
    bool operator==(const NoteLanguage&) const = default;
};

struct VisitTemplate {
    std::string value;
    std::string name;
    std::string group;
    bool operator==(const VisitTemplate&) const = default;
};

struct DiffPart {
    std::string text;
    std::string kind;
    bool operator==(const DiffPart&) const = default;
};

// The input of a dictation bar card.
struct CardSpec {
    std::string phase;
    std::string tone;
    std::string title;
    std::string detail;
    std::vector<std::string> actions;
};

// The visit bar's part of the bar view. Field names are its JSON keys.
struct HudVisit {
    bool loaded = false;
    bool signedIn = false;
    std::vector<VisitTemplate> templates;
    std::optional<std::string> template_;  // JSON key "template"
    std::vector<Microphone> microphones;
    std::optional<std::string> microphone;
    std::vector<NoteLanguage> noteLanguages;
    std::optional<std::int64_t> noteLanguage;
    bool consent = false;
    bool consented = false;
    std::uint64_t elapsedMs = 0;
    std::optional<std::uint64_t> runningSince;  // wall-clock milliseconds since 1970
    bool paused = false;
    bool locked = false;
    std::uint64_t verifyCount = 0;
    std::string audio;                         // "inPerson", "virtual" or "phone"
    std::optional<std::string> audioSupport;   // "ready", "permission", "old-macos", "unsupported"
    std::optional<std::string> audioNotice;    // "permission", "old-macos", "unsupported", "failed"
    std::optional<std::string> locale;
    bool operator==(const HudVisit&) const = default;
};

// The dictation bar's view, sent whole as `ptt-hud`. Field names are its JSON keys. It starts
// invisible with empty texts and lists.
struct HudState {
    bool maintenance = false;
    bool visible = false;
    std::string phase;
    std::string tone;  // "neutral", "ok", "warn" or "error"
    std::string title;
    std::string detail;
    std::optional<TemplateRef> template_;  // JSON key "template"
    bool byVoice = false;
    std::optional<std::uint64_t> startedAt;  // wall-clock milliseconds since 1970
    std::uint64_t elapsedMs = 0;
    bool paused = false;
    bool minimized = false;
    bool latched = false;
    bool canOpen = false;
    std::string keyLabel;
    bool hold = false;
    std::vector<TemplateRef> templates;
    std::string kind;  // "clinical" or "radiology"
    std::vector<std::string> actions;
    std::string bar;  // "dictation" or "visit"
    bool bars = false;
    bool wide = false;
    HudVisit visit;
    std::vector<Microphone> microphones;
    std::optional<std::string> microphone;
    std::optional<std::string> micDefault;
    std::string style;  // "smart" or "verbatim"
    std::vector<DiffPart> diff;
    bool operator==(const HudState&) const = default;
};

// The application in front when a dictation started or stopped; results go there.
struct FrontApp {
    std::optional<std::string> name;
    std::int32_t pid = -1;
    bool operator==(const FrontApp&) const = default;
};

// A foreground process as recorded by the bar: whether it belongs to another program.
struct FrontProcess {
    bool foreign = false;
    std::uint32_t pid = 0;
    bool operator==(const FrontProcess&) const = default;
};

// A hotkey as the global hotkey library parsed and registered it; two match when all three
// parts are equal.
struct GlobalShortcut {
    std::uint32_t modifiers = 0;
    std::uint32_t key = 0;
    std::uint32_t id = 0;
    bool operator==(const GlobalShortcut&) const = default;
};

// The bar's right edge and bottom in physical pixels; all placement starts here.
struct BarAnchor {
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool operator==(const BarAnchor&) const = default;
};

// Where and when the program itself last moved the bar.
struct BarPlacement {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::chrono::steady_clock::time_point at{};
};

// A selection rewrite waiting for "Replace the selection?".
struct PendingEdit {
    std::string before;     // the selection as sent
    std::int32_t pid = -1;  // the front application, -1 when none was recorded
    std::string after;      // the rewrite
    bool operator==(const PendingEdit&) const = default;
};

// What is needed to check a paste later and take it back.
struct UndoRecord {
    std::string text;
    std::shared_ptr<platform::AccessibleElement> element;  // the focused field after the paste
    std::optional<std::string> after;                      // that field's value after the paste
    std::int32_t pid = -1;
};

// A Smart report's paste and the words as said, for the word-for-word exchange.
struct WordForWordRecord {
    UndoRecord record;
    std::string original;
};

struct PttState {
    explicit PttState(std::chrono::steady_clock::time_point base = std::chrono::steady_clock::now())
        : clock_base(base) {}

    // The PttState clock counts whole milliseconds from here.
    const std::chrono::steady_clock::time_point clock_base;
    platform::Locked<KeySession> key_session;
    platform::Locked<AccountInfo> account;
    platform::Locked<HudState> hud;
    std::atomic<std::uint64_t> bar_generation{0};
    platform::Locked<std::optional<FrontApp>> front_app;
    platform::Locked<std::shared_ptr<platform::AccessibleElement>> noted_field;
    platform::Locked<std::optional<nlohmann::json>> last_guard;
    platform::Locked<std::optional<std::string>> last_report_visit;
    platform::Locked<std::optional<std::chrono::steady_clock::time_point>> released_at;
    // When the engine last sent any event; a start sets it to none (nothing heard since).
    platform::Locked<std::optional<std::chrono::steady_clock::time_point>> engine_heard_dictation;
    platform::Locked<std::optional<GlobalShortcut>> ptt_shortcut;
    platform::Locked<std::optional<GlobalShortcut>> box_shortcut;
    platform::Locked<std::optional<std::string>> mic_check_result;
    // Bar geometry in logical pixels.
    platform::Locked<double> bar_height{76.0};
    platform::Locked<double> bar_width{784.0};
    std::atomic<std::uint64_t> follow_generation{0};
    platform::Locked<double> pill_height{76.0};
    platform::Locked<std::optional<BarAnchor>> bar_anchor;
    platform::Locked<std::optional<BarPlacement>> last_placement;
    std::atomic<std::uint64_t> bar_moves{0};
    platform::Locked<std::optional<std::string>> chosen_mic_label;
    platform::Locked<std::optional<HudState>> saved_hud;
    platform::Locked<std::optional<WordForWordRecord>> word_for_word_record;
    platform::Locked<std::optional<UndoRecord>> last_macro;
    platform::Locked<std::optional<std::string>> captured_selection;
    platform::Locked<std::optional<PendingEdit>> pending_edit;
    platform::Locked<FrontProcess> box_previous_app;
    platform::Locked<FrontProcess> bar_front;
    std::atomic<bool> box_open{false};
    std::atomic<bool> guide_reopened{false};
    std::atomic<bool> bar_hidden_by_user{false};
    std::atomic<bool> main_in_front{false};
    std::atomic<bool> main_focused{false};
    std::atomic<bool> menu_below{false};
    std::atomic<bool> tracking_moves{false};
    std::atomic<bool> mic_fell_back{false};
    std::atomic<bool> account_visit_mode{false};
};

}  // namespace tavo
