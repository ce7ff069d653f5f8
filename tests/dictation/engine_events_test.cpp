// The engine's dictation and visit events against the fakes: one table per branch (records,
// the bar, commands sent, key watch restarts, tray rebuilds, log lines), ids and fields of the
// wrong type, and a seeded fuzz.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "dictation/bar_view.h"
#include "dictation/engine_events.h"
#include "dictation/ptt_state.h"
#include "dictation/visit_state.h"
#include "fakes/fake_app.h"
#include "settings/key_watch.h"
#include "shell/tray.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace tavo {
namespace {

// Engine events are fed as JSON to handle_ptt_event_message, and the tests then read what changed:
// the shared records, the commands evaluated as scripts in the page, the emitted events and the
// log lines. Session events carry an id that is matched against the key session's, which decides
// whether they may end it. Most tests share one fixture, whose counters and script cursor run on
// through a test, so checks compare differences or drain the commands first. The tables are often
// cumulative, with a row relying on the state the previous row left. The fuzz at the end checks
// the session and locking rules against random input.
constexpr std::uint32_t emr_pid = 777;

json tpl(const std::string& id, const std::string& name, const std::string& kind = "radiology") {
    return {{"id", id}, {"name", name}, {"kind", kind}};
}

// A JSON list of exactly these items (a braced list of one item may not make a list).
json list_of(std::initializer_list<json> items) {
    // Starting from an array keeps an empty list as [] instead of null.
    json out = json::array();
    for (const json& item : items) out.push_back(item);
    return out;
}

// Builds a signed-in report, always with language "eng" and style "smart". Tests that need another
// language change the returned object, and the signed-out case writes its event out in full.
json ready(bool enabled, json templates, const std::string& account, bool visit) {
    return {{"type", "ready"},   {"signedIn", true},    {"enabled", enabled}, {"templates", std::move(templates)},
            {"current", nullptr}, {"language", "eng"}, {"style", "smart"},   {"account", account},
            {"visit", visit}};
}

// The references point into fake, which is declared first because members are initialised in order
// of declaration.
struct EngineEvents : ::testing::Test {
    fakes::FakeApp fake;
    App& app = fake.app;
    PttState& ptt = fake.ptt();
    VisitState& visits = state<VisitState>(fake.app);

    // Gives the handler the windows it may address, one screen and a foreground window owned by
    // process 777. The tray is built up front, so tests measure rebuilds as a difference from a
    // count taken later.
    void SetUp() override {
        fake.add_window("main");
        fake.add_window("dictation-guide", false);
        fake.use_one_screen();
        fake.desk.wins.add(1, fakes::plain_window(emr_pid, "EMR"));
        fake.desk.wins.foreground = 1;
        ASSERT_TRUE(build_tray_icon(app));
    }

    void play(const json& event) { handle_ptt_event_message(app, event); }
    // Counts over the whole log since the fixture was made, so a second opening would show as 2
    // and a repeat that does nothing keeps the old number.
    int guide_opened() {
        const auto log = fake.fw.ops.log();
        return static_cast<int>(std::count(log.begin(), log.end(), "show dictation-guide"));
    }

    // The commands handed to the engine since the last call.
    std::vector<json> commands() {
        std::vector<json> out;
        const auto evals = fake.fw.evals();
        // A command reaches the page as a call with one JSON argument. Cutting the head and the
        // closing bracket leaves the JSON, so a script ending in command({"type":"stop"}) parses
        // as {"type":"stop"}. Scripts with another beginning are skipped.
        const std::string head = "window.__tavoPtt&&window.__tavoPtt.command(";
        for (std::size_t i = seen_evals_; i < evals.size(); ++i) {
            const std::string& s = evals[i].script;
            if (s.starts_with(head)) out.push_back(json::parse(s.substr(head.size(), s.size() - head.size() - 1)));
        }
        // Moves past the skipped scripts too, so the next call starts with what was evaluated
        // after this one.
        seen_evals_ = evals.size();
        return out;
    }
    // Shortens commands to their type plus the "on" flag where there is one:
    // {"type":"micPreview","on":true} becomes "micPreview:on". It drains the same cursor as
    // commands(), so a test can ask for one of the two per step, not both.
    std::vector<std::string> command_types() {
        std::vector<std::string> out;
        for (const json& c : commands()) out.push_back(c.at("type").get<std::string>() + (c.contains("on") ? (c["on"].get<bool>() ? ":on" : ":off") : ""));
        return out;
    }
    HudState view() { return ptt.hud.get(); }
    // Events of that name as the main window received them (one per emit).
    int events_named(const std::string& name) {
        int n = 0;
        // The comparison adds 0 or 1. Counting a single window keeps an emit that reaches several
        // windows from counting more than once.
        for (const auto& e : fake.fw.events()) n += e.window == "main" && e.event == name;
        return n;
    }
    int watch_restarts() { return fake.desk.watch.wakes(); }
    int tray_rebuilds() { return fake.fw.system_tray.menu_sets(); }

    // Index of the first evaluated script that commands() has not looked at yet.
    std::size_t seen_evals_ = 0;
};

TEST_F(EngineEvents, EveryEventStampsItsArrivalFirst) {
    struct Case {
        const char* name;
        json event;
        bool visit;
    };
    const std::vector<Case> cases = {
        {"a dictation event", {{"type", "level"}, {"id", 1}, {"level", 0.5}}, false},
        {"an unknown type", {{"type", "hello"}}, false},
        {"not an object", json::array({1, 2}), false},
        {"a type of the wrong type", {{"type", 5}}, false},
        {"a visit event", {{"type", "visitNoteLanguage"}, {"id", 3}, {"ok", true}}, true},
        {"another visit type", {{"type", "visitWhatever"}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both stamps are cleared for each case, otherwise the one left by the previous case would
        // satisfy the check.
        ptt.engine_heard_dictation.set(std::nullopt);
        visits.engine_heard_at.set(std::nullopt);
        play(c.event);
        EXPECT_TRUE(ptt.engine_heard_dictation.get().has_value());
        // The dictation stamp is set even for an array or a numeric type, as it marks that the
        // engine spoke at all. The visit stamp follows the type's name, so the unknown
        // "visitWhatever" sets it while "hello" does not.
        EXPECT_EQ(visits.engine_heard_at.get().has_value(), c.visit);
    }
    // These visit events ask for nothing: no dictation record, card or command moves.
    EXPECT_EQ(view(), HudState{});
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(visits.recording.get(), VisitRecording{});
}

TEST(EngineReady, ReportsTheAccountAndModes) {
    struct Case {
        const char* name;
        json event;
        BarMode chosen_bar;
        std::vector<std::string> lines;  // "radiology", "dictation account", "visit mode" lines in order
        std::string bar;
        bool bars;
        bool wide;
        std::vector<std::string> sent;
        bool bar_shown;
    };
    // The chosen bar counts when the account has both modes. With visits only, the visit bar shows
    // although Dictation was chosen, and with neither mode the dictation bar is named but stays
    // hidden. "bars" is true when there are two modes to switch between, and "wide" follows visit
    // mode. The microphone preview is asked for in the cases where the idle dictation bar appears.
    const std::vector<Case> cases = {
        {"dictation on, two templates",
         ready(true, list_of({tpl("t1", "CT head"), tpl("t2", "MRI knee")}), "acc-1", false),
         BarMode::Dictation,
         {"radiology dictation on for this account", "dictation account: signed in true, radiology dictation true, 2 templates"},
         "dictation", false, false, {"micPreview:on"}, true},
        {"visits only",
         ready(false, json::array(), "acc-1", true),
         BarMode::Dictation,
         {"dictation account: signed in true, radiology dictation false, 0 templates", "visit mode on for this account"},
         "visit", false, true, {"visitSetup"}, false},
        {"both, the bar set to visits",
         ready(true, list_of({tpl("t1", "CT head")}), "acc-1", true),
         BarMode::Visit,
         {"radiology dictation on for this account", "dictation account: signed in true, radiology dictation true, 1 templates",
          "visit mode on for this account"},
         "visit", true, true, {"visitSetup"}, false},
        {"both, the bar set to dictation",
         ready(true, list_of({tpl("t1", "CT head")}), "acc-1", true),
         BarMode::Dictation,
         {"radiology dictation on for this account", "dictation account: signed in true, radiology dictation true, 1 templates",
          "visit mode on for this account"},
         "dictation", true, true, {"visitSetup", "micPreview:on"}, true},
        {"signed out",
         {{"type", "ready"}, {"signedIn", false}, {"enabled", false}, {"templates", json::array()}, {"current", nullptr},
          {"visit", false}, {"error", "signed-out"}},
         BarMode::Dictation,
         {"dictation account: signed in false, radiology dictation false, 0 templates"},
         "dictation", false, false, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new app per case, because the handler compares a report with the account it already
        // knows and logs some lines on a change only.
        fakes::FakeApp other;
        other.add_window("main");
        other.add_window("dictation-guide", false);
        other.shared().settings.lock()->dictation.bar = c.chosen_bar;
        // An onboarded user keeps the first-time guide out of these cases.
        other.shared().settings.lock()->dictation.onboarded = true;
        handle_ptt_event_message(other.app, c.event);

        std::vector<std::string> lines;
        // The other log lines are dropped but the order is kept, so the comparison below also
        // checks which of these lines comes first.
        for (const auto& l : other.lines())
            if (l.starts_with("radiology") || l.starts_with("dictation account") || l.starts_with("visit mode"))
                lines.push_back(l);
        EXPECT_EQ(lines, c.lines);
        const AccountInfo info = other.ptt().account.get();
        EXPECT_TRUE(info.known);
        EXPECT_EQ(info.account_id, c.event.contains("account") ? std::optional<std::string>("acc-1") : std::nullopt);
        const HudState hud = other.ptt().hud.get();
        EXPECT_EQ(hud.bar, c.bar);
        EXPECT_EQ(hud.bars, c.bars);
        EXPECT_EQ(hud.wide, c.wide);
        EXPECT_EQ(hud.templates.size(), info.templates.size());
        // Visit availability is held in two places, the visit state and the dictation state, and a
        // report has to update both alike.
        EXPECT_EQ(state<VisitState>(other.app).visit_mode.load(), c.event.value("visit", false));
        EXPECT_EQ(other.ptt().account_visit_mode.load(), c.event.value("visit", false));
        std::vector<std::string> sent;
        const std::string head = "window.__tavoPtt&&window.__tavoPtt.command(";
        for (const auto& e : other.fw.evals()) {
            // Unlike commands(), this takes each evaluated script for a command without checking
            // its beginning, so it relies on a ready event running no other kind of script.
            json cmd = json::parse(e.script.substr(head.size(), e.script.size() - head.size() - 1));
            sent.push_back(cmd["type"].get<std::string>() + (cmd.contains("on") ? (cmd["on"].get<bool>() ? ":on" : ":off") : ""));
        }
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(hud.visible, c.bar_shown);
        if (c.bar_shown) {
            EXPECT_EQ(hud.title, "Ready");
            EXPECT_EQ(hud.detail, "Hold Right Ctrl to talk, or tap to start");
        }
    }
}

// A report counts as changed when anything compared differs, including a template's name, its kind
// or the order of the list. One change gives exactly one key watch restart, one tray rebuild and
// one settings event, and a repeated report gives none.
TEST_F(EngineEvents, OnlyAChangedAccountRestartsTheKeyWatchAndRebuildsTheTray) {
    fake.shared().settings.lock()->dictation.onboarded = true;
    struct Step {
        const char* name;
        json event;
        bool changed;
    };
    const json two = list_of({tpl("t1", "CT head"), tpl("t2", "MRI knee")});
    json renamed = two;
    renamed[1]["name"] = "MRI knee left";
    json reordered = list_of({two[1], two[0]});
    json rekinded = two;
    rekinded[0]["kind"] = "clinical";
    json other_language = ready(true, two, "acc-1", false);
    other_language["language"] = "fra";
    // A row is judged against the report before it, so later rows carry the earlier changes along.
    // "visits became available" still has the changed kind, "fra" and "acc-2", which leaves the
    // visit flag as the single difference. A new row has to build on the last one in the same way.
    const std::vector<Step> steps = {
        {"the first report", ready(true, two, "acc-1", false), true},
        {"the same again", ready(true, two, "acc-1", false), false},
        {"a renamed template", ready(true, renamed, "acc-1", false), true},
        {"templates in another order", ready(true, reordered, "acc-1", false), true},
        {"a template of another kind", ready(true, rekinded, "acc-1", false), true},
        {"the same once more", ready(true, rekinded, "acc-1", false), false},
        {"another language", [&] { json e = other_language; e["templates"] = rekinded; return e; }(), true},
        {"another account", [&] { json e = other_language; e["templates"] = rekinded; e["account"] = "acc-2"; return e; }(), true},
        {"visits became available", [&] { json e = other_language; e["templates"] = rekinded; e["account"] = "acc-2"; e["visit"] = true; return e; }(), true},
        {"nothing new", [&] { json e = other_language; e["templates"] = rekinded; e["account"] = "acc-2"; e["visit"] = true; return e; }(), false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        // The counts are read before the event and subtracted afterwards, since they run on from
        // step to step.
        const int restarts = watch_restarts();
        const int rebuilds = tray_rebuilds();
        const int settings_events = events_named("tavo-settings");
        play(s.event);
        EXPECT_EQ(watch_restarts() - restarts, s.changed ? 1 : 0);
        EXPECT_EQ(tray_rebuilds() - rebuilds, s.changed ? 1 : 0);
        EXPECT_EQ(events_named("tavo-settings") - settings_events, s.changed ? 1 : 0);
    }
    // Dictation is on in all ten reports, so the line comes from the first one alone.
    EXPECT_EQ(fake.lines_starting("radiology dictation").size(), 1u) << "logged only when the flag changes";
}

TEST_F(EngineEvents, TheGuideOpensOnceTheFirstTimeDictationIsOn) {
    play(ready(false, json::array(), "acc-1", false));
    EXPECT_EQ(guide_opened(), 0) << "not while dictation is off";
    EXPECT_FALSE(fake.settings().dictation.onboarded);

    play(ready(true, list_of({tpl("t1", "CT head")}), "acc-1", false));
    EXPECT_TRUE(fake.settings().dictation.onboarded);
    // Reads the stored file as well as the settings in memory, since the flag has to survive a
    // restart.
    const json file = json::parse(fake.settings_file().value_or("{}"));
    EXPECT_EQ(file["dictation"]["onboarded"], true) << "stored through the apply step";
    EXPECT_EQ(guide_opened(), 1);

    // Onboarding undone by hand and the account changed: not again in this run.
    fake.shared().settings.lock()->dictation.onboarded = false;
    // The second template makes this a changed account. An identical report could be passed over
    // as unchanged, and the test would then say nothing about the guide.
    play(ready(true, list_of({tpl("t1", "CT head"), tpl("t2", "MRI")}), "acc-1", false));
    EXPECT_EQ(guide_opened(), 1);
}

TEST_F(EngineEvents, AnAlreadyOnboardedUserGetsNoGuide) {
    fake.shared().settings.lock()->dictation.onboarded = true;
    play(ready(true, list_of({tpl("t1", "CT head")}), "acc-1", false));
    EXPECT_EQ(guide_opened(), 0);
    EXPECT_FALSE(ptt.guide_reopened.load());
}

TEST_F(EngineEvents, ReadyWithDictationOffStopsTheIdleBarsPreview) {
    fake.shared().settings.lock()->dictation.onboarded = true;
    play(ready(true, list_of({tpl("t1", "CT head")}), "acc-1", false));
    ASSERT_TRUE(view().visible);
    // Set by hand so that the check after the next event shows it being cleared together with the
    // preview.
    ptt.tracking_moves.store(true);
    (void)commands();
    play(ready(false, json::array(), "acc-1", false));
    EXPECT_EQ(command_types(), std::vector<std::string>{"micPreview:off"});
    EXPECT_FALSE(ptt.tracking_moves.load());

    // A card that is not the idle bar stays, preview and all.
    play(ready(true, list_of({tpl("t1", "CT head")}), "acc-1", false));
    // Any phase other than the idle one would do. It makes the bar a card that the account change
    // must not take down, so no "micPreview:off" is expected.
    ptt.hud.lock()->phase = "error";
    (void)commands();
    play(ready(false, json::array(), "acc-1", false));
    EXPECT_TRUE(commands().empty());
}

TEST_F(EngineEvents, SessionStartsAFreshResultRecord) {
    // Fills the records with leftovers of an earlier session, so the empty values checked below
    // come from the session event and not from a fresh fixture.
    ptt.last_guard.set(json{{"pass", false}});
    ptt.pending_edit.set(PendingEdit{"a", 1, "b"});
    ptt.word_for_word_record.set(WordForWordRecord{});
    ptt.last_macro.set(UndoRecord{});
    ptt.captured_selection.set("selected");
    ptt.last_report_visit.set("visit-1");
    ptt.hud.lock()->canOpen = true;
    ptt.hud.lock()->byVoice = true;
    const int rebuilds = tray_rebuilds();

    // The template in the event has no kind and the event has no byVoice, which covers both
    // defaults: radiology, and not chosen by voice. The single rebuild goes with forgetting the
    // last report's visit.
    play({{"type", "session"}, {"id", 4}, {"template", {{"id", "t2"}, {"name", "MRI knee"}}}, {"templates", list_of({tpl("t2", "MRI knee")})}});
    EXPECT_FALSE(ptt.last_guard.get());
    EXPECT_FALSE(ptt.pending_edit.get());
    EXPECT_FALSE(ptt.word_for_word_record.get());
    EXPECT_FALSE(ptt.last_macro.get());
    EXPECT_EQ(ptt.captured_selection.get(), "selected") << "the selection copied for this session stays";
    EXPECT_FALSE(ptt.last_report_visit.get());
    EXPECT_FALSE(view().canOpen);
    EXPECT_EQ(tray_rebuilds() - rebuilds, 1);
    ASSERT_TRUE(view().template_);
    EXPECT_EQ(view().template_->id, "t2");
    EXPECT_EQ(view().template_->kind, DictationKind::Radiology) << "no kind means radiology";
    EXPECT_FALSE(view().byVoice);
    EXPECT_EQ(view().templates.size(), 1u);

    // No template; a list with one bad item keeps the bar's list; nothing to forget: no rebuild.
    play({{"type", "session"}, {"id", 5}, {"template", nullptr}, {"templates", list_of({tpl("t3", "X"), {{"id", 3}}})}});
    EXPECT_FALSE(view().template_);
    // One unreadable item rejects the whole list. Had the good item been kept on its own, the size
    // would also be 1, but the previous list is what stays.
    EXPECT_EQ(view().templates.size(), 1u);
    EXPECT_EQ(tray_rebuilds() - rebuilds, 1);
}

// The cases share one bar, so their order matters. The bar starts with "CT head", the filling case
// changes it to "MRI knee", and the finishing and listening cases carry no template and therefore
// still show "MRI knee".
TEST_F(EngineEvents, StatePhasesShowTheirCards) {
    ptt.hud.lock()->template_ = TemplateRef{"t1", "CT head", DictationKind::Radiology};
    ptt.released_at.set(std::chrono::steady_clock::now());
    struct Case {
        const char* name;
        json event;
        std::string phase;  // empty: no card
        std::string title;
        std::string detail;
    };
    const std::vector<Case> cases = {
        {"editing", {{"type", "state"}, {"id", 1}, {"phase", "editing"}, {"transcriptMs", 5}}, "writing",
         "Rewriting the selection\u2026", "Nothing changes until you press Replace"},
        {"filling with a template by voice",
         {{"type", "state"}, {"id", 1}, {"phase", "filling"}, {"transcriptMs", 420}, {"template", {{"id", "t2"}, {"name", "MRI knee"}}},
          {"byVoice", true}},
         "writing", "Writing the report\u2026", "MRI knee"},
        {"finishing without a template", {{"type", "state"}, {"id", 1}, {"phase", "finishing"}}, "writing",
         "Writing the report\u2026", "MRI knee"},
        {"listening, radiology", {{"type", "state"}, {"id", 1}, {"phase", "listening"}}, "listening", "Dictating report",
         "Release Right Ctrl to paste \u00b7 MRI knee"},
        {"an unknown phase", {{"type", "state"}, {"id", 1}, {"phase", "thinking"}}, "", "", ""},
        {"a phase of the wrong type", {{"type", "state"}, {"id", 1}, {"phase", 3}}, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto generation = ptt.bar_generation.load();
        // A marker phase tells a card that was shown from one left alone. An unknown or unreadable
        // phase must leave both the marker and the generation as they were; a bump would cancel
        // the pending revert of a card still on screen.
        ptt.hud.lock()->phase = "before";
        play(c.event);
        if (c.phase.empty()) {
            EXPECT_EQ(view().phase, "before");
            EXPECT_EQ(ptt.bar_generation.load(), generation);
            continue;
        }
        EXPECT_EQ(view().phase, c.phase);
        EXPECT_EQ(view().title, c.title);
        EXPECT_EQ(view().detail, c.detail);
        EXPECT_TRUE(view().visible);
        EXPECT_EQ(ptt.bar_generation.load(), generation + 1);
    }
    EXPECT_TRUE(view().byVoice) << "the filling card's template came by voice";
    // The editing case carries a transcript time of 5 ms too, so a second line here would mean
    // that the phase was not checked.
    const auto timing = fake.lines_starting("timing transcript:");
    ASSERT_EQ(timing.size(), 1u) << "only the filling phase logs the transcript time";
    EXPECT_TRUE(timing[0].starts_with("timing transcript: transcript 420 ms, ")) << timing[0];
    EXPECT_TRUE(view().startedAt.has_value()) << "the listening card starts the bar's timer";
}

TEST_F(EngineEvents, ListeningKeepsAPausedSessionsCardAndNamesAFallback) {
    {
        // The block gives the lock back before play(), because the handler has to look at the same
        // session.
        auto session = ptt.key_session.lock();
        session->status = KeySessionStatus::Recording;
        session->session_id = 2;
        session->paused = true;
    }
    ptt.hud.lock()->phase = "paused";
    // The id matches the recording session, so it is the pause that keeps the card, not a
    // mismatch.
    play({{"type", "state"}, {"id", 2}, {"phase", "listening"}});
    EXPECT_EQ(view().phase, "paused");

    ptt.key_session.lock()->paused = false;
    // The fallback event only leaves a flag and a log line. The next listening card turns the flag
    // into its notice and clears it, so the notice appears once.
    play({{"type", "micFallback"}, {"id", 2}});
    EXPECT_TRUE(ptt.mic_fell_back.load());
    EXPECT_EQ(fake.lines_starting("dictation: chosen microphone not found").size(), 1u);
    // The notice needs both names: the remembered label of the microphone that was not found, and
    // the default one that records in its place.
    ptt.chosen_mic_label.set("USB headset");
    ptt.hud.lock()->micDefault = "Built-in";
    play({{"type", "state"}, {"id", 2}, {"phase", "listening"}});
    EXPECT_EQ(view().detail, "Using default mic. USB headset not found, recording with Built-in");
    EXPECT_FALSE(ptt.mic_fell_back.load()) << "read and cleared";
}

TEST_F(EngineEvents, ErrorsEndTheirSessionOrOnlyLog) {
    struct Case {
        const char* name;
        KeySessionStatus status;
        std::uint64_t session_id;
        json event;
        bool card;
        std::string title;
        KeySessionStatus after;
        std::string line;
    };
    // An error without an id shows its card and leaves the session alone. With an id it must match
    // a session that is recording or writing, which then goes idle; otherwise it is only logged.
    // The string "3" does not read as an id, so the last row shows a card while session 4 goes on
    // recording. An absent code becomes "connection".
    const std::vector<Case> cases = {
        {"no id, no templates", KeySessionStatus::Idle, 0, {{"type", "error"}, {"id", nullptr}, {"code", "no-templates"}}, true,
         "Add a dictation template in TAVO first", KeySessionStatus::Idle, "dictation error: no-templates"},
        {"the recording session", KeySessionStatus::Recording, 3, {{"type", "error"}, {"id", 3}, {"code", "microphone"}}, true,
         "No microphone found", KeySessionStatus::Idle, "dictation error: microphone"},
        {"the writing session without a code", KeySessionStatus::Writing, 3, {{"type", "error"}, {"id", 3}}, true,
         "Couldn't reach TAVO", KeySessionStatus::Idle, "dictation error: connection"},
        {"an ended session", KeySessionStatus::Idle, 3, {{"type", "error"}, {"id", 3}, {"code", "offline"}}, false, "",
         KeySessionStatus::Idle, "dictation error after it ended: offline"},
        {"another session", KeySessionStatus::Recording, 4, {{"type", "error"}, {"id", 3}, {"code", "offline"}}, false, "",
         KeySessionStatus::Recording, "dictation error after it ended: offline"},
        {"an id that does not read counts as none", KeySessionStatus::Recording, 4,
         {{"type", "error"}, {"id", "3"}, {"code", "offline"}}, true, "You're offline", KeySessionStatus::Recording,
         "dictation error: offline"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            auto session = ptt.key_session.lock();
            session->status = c.status;
            session->session_id = c.session_id;
        }
        ptt.hud.lock()->title = "before";
        // Earlier lines are dropped because the check below expects exactly one error line for the
        // case.
        fake.forget_lines();
        play(c.event);
        EXPECT_EQ(view().title, c.card ? c.title : "before");
        EXPECT_EQ(ptt.key_session.lock()->status, c.after);
        std::vector<std::string> lines;
        for (const auto& l : fake.lines())
            if (l.starts_with("dictation error")) lines.push_back(l);
        EXPECT_EQ(lines, std::vector<std::string>{c.line});
    }
}

TEST_F(EngineEvents, TheNoTemplatesCardGoesBackToReady) {
    fake.shared().settings.lock()->dictation.onboarded = true;
    // Puts the ready bar up first, so the test can see the card replace it and the same bar return
    // after 8 s.
    play(ready(true, list_of({tpl("t1", "CT head"), tpl("t2", "MRI knee")}), "acc-1", false));
    ASSERT_EQ(view().title, "Ready");
    play({{"type", "error"}, {"id", nullptr}, {"code", "no-templates"}});
    EXPECT_EQ(view().title, "Add a dictation template in TAVO first");
    EXPECT_EQ(view().actions, std::vector<std::string>{"openTavo"});
    fake.advance(7999ms);
    EXPECT_EQ(view().phase, "error");
    fake.advance(1ms);
    EXPECT_EQ(view().title, "Ready");
}

TEST_F(EngineEvents, CapStopsOnlyTheRecordingSession) {
    ptt.captured_selection.set("two\nlines");
    {
        auto session = ptt.key_session.lock();
        session->status = KeySessionStatus::Recording;
        session->session_id = 6;
    }
    // Id 5 belongs to another session than the one recording, so nothing may stop.
    play({{"type", "cap"}, {"id", 5}});
    EXPECT_EQ(ptt.key_session.lock()->status, KeySessionStatus::Recording);
    EXPECT_TRUE(commands().empty());

    play({{"type", "cap"}});
    EXPECT_EQ(ptt.key_session.lock()->status, KeySessionStatus::Recording) << "needs an id";

    // Stopping moves the session to writing and hands the engine the selection captured earlier,
    // line break included. Having a selection also decides the card: it speaks of rewriting
    // instead of writing a report.
    play({{"type", "cap"}, {"id", 6}});
    EXPECT_EQ(ptt.key_session.lock()->status, KeySessionStatus::Writing);
    EXPECT_EQ(commands(), (std::vector<json>{json{{"type", "stop"}, {"id", 6}, {"selection", "two\nlines"}}}));
    EXPECT_EQ(view().title, "Rewriting the selection\u2026");
    EXPECT_TRUE(ptt.released_at.get().has_value());
    EXPECT_FALSE(dictation_recording().load());

    play({{"type", "cap"}, {"id", 6}});
    EXPECT_TRUE(commands().empty()) << "a writing session is not stopped twice";
}

TEST_F(EngineEvents, MicrophonesKeepTheChosenLabelWhenItsIdIsMissing) {
    struct Step {
        const char* name;
        json event;
        std::optional<std::string> label;
        std::size_t listed;
    };
    const json list = list_of({{{"id", "m1"}, {"label", "USB headset"}}, {{"id", "m2"}, {"label", "Built-in"}}});
    // The label follows the chosen id while that id is listed and otherwise keeps its last value:
    // "USB headset" outlives the row without m1, then m3 brings "Dock". A list with a bad item
    // counts as empty, so "Dock" stays even though m1 is chosen again. This differs from a
    // session's templates, where a bad list leaves the old one in place.
    const std::vector<Step> steps = {
        {"the chosen one listed", {{"type", "microphones"}, {"microphones", list}, {"microphone", "m1"}, {"defaultLabel", "Built-in"}},
         "USB headset", 2},
        {"the chosen one missing",
         {{"type", "microphones"}, {"microphones", list_of({list[1]})}, {"microphone", "m1"}, {"defaultLabel", "Built-in"}}, "USB headset", 1},
        {"array form", {{"type", "microphones"}, {"microphones", list_of({json::array({"m3", "Dock"})})}, {"microphone", "m3"}, {"defaultLabel", nullptr}},
         "Dock", 1},
        {"a list with one bad item", {{"type", "microphones"}, {"microphones", list_of({list[0], {{"id", 1}}})}, {"microphone", "m1"}}, "Dock", 0},
        {"the list of the wrong type", {{"type", "microphones"}, {"microphones", "m1"}}, "Dock", 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        play(s.event);
        EXPECT_EQ(ptt.chosen_mic_label.get(), s.label);
        EXPECT_EQ(view().microphones.size(), s.listed);
        // The expected id is read from the event itself: a string is stored even when the list
        // does not contain it.
        EXPECT_EQ(view().microphone, s.event.contains("microphone") && s.event["microphone"].is_string()
                                         ? std::optional<std::string>(s.event["microphone"].get<std::string>())
                                         : std::nullopt);
        // The visit part of the bar holds its own copy of the chosen microphone, which has to stay
        // equal.
        EXPECT_EQ(view().visit.microphone, view().microphone);
    }
}

TEST_F(EngineEvents, SmallEventsSetTheirOneThing) {
    // Levels go to the bar as numbers; a level of the wrong type sends nothing.
    play({{"type", "level"}, {"id", 1}, {"level", 0.25}});
    // The whole number 1 goes out as 1.0, as levels are sent as floating-point numbers.
    play({{"type", "micLevel"}, {"level", 1}});
    play({{"type", "level"}, {"id", 1}, {"level", "0.5"}});
    // This compares the complete list of events sent to the bar, so it also proves that the string
    // "0.5" sent nothing.
    EXPECT_EQ(fake.events_to("ptt-hud"), (std::vector<std::string>{"ptt-level 0.25", "ptt-mic-level 1.0"}));

    play({{"type", "maintenance"}, {"enabled", true}});
    EXPECT_TRUE(view().maintenance);
    play({{"type", "maintenance"}, {"enabled", "false"}});
    EXPECT_TRUE(view().maintenance) << "a flag of the wrong type changes nothing";

    play({{"type", "style"}, {"style", "verbatim"}});
    EXPECT_EQ(view().style, "verbatim");
    // An unknown style leaves the current one in place, while the error in the same event is still
    // logged.
    play({{"type", "style"}, {"style", "loud"}, {"error", "not-saved"}});
    EXPECT_EQ(view().style, "verbatim");
    EXPECT_EQ(fake.lines_starting("dictation: Smart / Word for word not saved").size(), 1u);

    play({{"type", "templateSet"}, {"id", 1}, {"template", {{"id", "t9"}, {"name", "Chest"}}}, {"templates", list_of({tpl("t9", "Chest")})}});
    ASSERT_TRUE(view().template_);
    EXPECT_EQ(view().template_->name, "Chest");
    EXPECT_EQ(view().templates.size(), 1u);

    play({{"type", "saved"}, {"id", 1}, {"ok", true}, {"visitId", "v-7"}, {"saveMs", 90}});
    // A failed save must not disturb the earlier one: "v-7" and the open action stay. The numeric
    // visit id is not taken over, and an absent time is logged as 0 ms.
    play({{"type", "saved"}, {"id", 1}, {"ok", false}, {"visitId", 7}});
    EXPECT_EQ(fake.lines_starting("dictated report"),
              (std::vector<std::string>{"dictated report saved (90 ms)", "dictated report not saved (0 ms)"}));
    EXPECT_EQ(ptt.last_report_visit.get(), "v-7");
    EXPECT_TRUE(view().canOpen);
}

TEST_F(EngineEvents, MicCheckedStoresTheOutcomeAndTellsThePages) {
    struct Case {
        json event;
        std::string stored;
    };
    // Only the boolean true counts as success, so the string "true" is a failure. A failure
    // without a readable code is stored as "microphone".
    const std::vector<Case> cases = {
        {{{"type", "micChecked"}, {"ok", true}}, "ok"},
        {{{"type", "micChecked"}, {"ok", false}, {"code", "permission"}}, "permission"},
        {{{"type", "micChecked"}, {"ok", false}}, "microphone"},
        {{{"type", "micChecked"}, {"ok", "true"}, {"code", 3}}, "microphone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event.dump());
        const int before = events_named("tavo-settings");
        play(c.event);
        EXPECT_EQ(ptt.mic_check_result.get(), c.stored);
        // The pages are told each time, even when the outcome is the same as before, as in the
        // last two rows.
        EXPECT_EQ(events_named("tavo-settings") - before, 1);
    }
}

// A result must name the running session: 7 against session 8, or a null id, changes nothing,
// whereas an error with a null id would still show its card. A matching result ends the session
// whether it was writing or still recording, and even when nothing was heard.
TEST_F(EngineEvents, ResultsEndTheirSessionOnly) {
    // Takes and releases the session's lock within the call, so it is free again when the next
    // event is played.
    const auto set = [&](KeySessionStatus status, std::uint64_t id) {
        auto session = ptt.key_session.lock();
        session->status = status;
        session->session_id = id;
    };
    set(KeySessionStatus::Writing, 8);
    play({{"type", "result"}, {"id", 7}, {"kind", "report"}});
    EXPECT_EQ(ptt.key_session.lock()->status, KeySessionStatus::Writing);
    play({{"type", "result"}, {"id", nullptr}, {"kind", "report"}});
    EXPECT_EQ(ptt.key_session.lock()->status, KeySessionStatus::Writing);
    play({{"type", "result"}, {"id", 8}, {"kind", "nothing"}});
    EXPECT_EQ(ptt.key_session.lock()->status, KeySessionStatus::Idle);
    set(KeySessionStatus::Recording, 9);
    play({{"type", "result"}, {"id", 9}, {"kind", "macro"}});
    EXPECT_EQ(ptt.key_session.lock()->status, KeySessionStatus::Idle);
    EXPECT_FALSE(dictation_recording().load());
}

TEST(PttEventId, OnlyANonNegativeIntegerThatFits64Bits) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> id;
    };
    // UINT64_MAX is the last value accepted. One more no longer fits an integer, so the JSON
    // library parses it as a floating-point number, which is refused just like 5.0. The last two
    // rows are not objects at all and must give no id instead of throwing.
    const std::vector<Case> cases = {
        {R"({"id":0})", 0},
        {R"({"id":5})", 5},
        {R"({"id":18446744073709551615})", UINT64_MAX},
        {R"({"id":18446744073709551616})", std::nullopt},
        {R"({"id":-1})", std::nullopt},
        {R"({"id":1.5})", std::nullopt},
        {R"({"id":5.0})", std::nullopt},
        {R"({"id":"5"})", std::nullopt},
        {R"({"id":null})", std::nullopt},
        {R"({"id":true})", std::nullopt},
        {R"({"id":[5]})", std::nullopt},
        {R"({})", std::nullopt},
        {R"([5])", std::nullopt},
        {R"(5)", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ptt_event_id(json::parse(c.text)), c.id) << c.text;
}

// Random events made of the types and members above, with every kind of JSON value in their
// fields. The handler must not crash, never emit while holding a record's lock, and the key
// session may only leave recording or writing (never start one).
TEST_F(EngineEvents, SeededFuzzMovesRecordsOnlyAsTheTablesAllow) {
    // Keeps the guide from opening in the middle of the random rounds.
    fake.shared().settings.lock()->dictation.onboarded = true;
    const std::vector<std::string> types = {
        "ready", "session", "state", "level", "micLevel", "result", "saved", "error", "cap", "style", "maintenance",
        "templateSet", "microphones", "micFallback", "micChecked", "visitSetup", "visitState", "visitError",
        "visitNote", "visitNoteLanguage", "visitOther", "", "unknown"};
    const std::vector<std::string> keys = {"id", "type", "signedIn", "enabled", "templates", "template", "language",
                                           "account", "visit", "style", "phase", "level", "kind", "ok", "visitId",
                                           "saveMs", "code", "microphones", "microphone", "defaultLabel",
                                           "transcriptMs", "byVoice", "error", "verifyCount", "text"};
    // A fixed seed repeats the same events on the next run, so a failing round can be reproduced.
    std::mt19937_64 random(20261231);
    const auto value = [&](int depth) {
        // A std::function, because the lambda has to call itself to build nested values.
        std::function<json(int)> make = [&](int d) -> json {
            // From depth 2 on, the list and object cases drop out of the draw, which bounds the
            // nesting. Cases 0 to 8 are then left: plain values and the two small fixed objects.
            switch (random() % (d > 1 ? 9 : 11)) {
                case 0: return nullptr;
                case 1: return random() % 2 == 0;
                case 2: return static_cast<std::int64_t>(random() % 20) - 5;
                case 3: return static_cast<double>(random() % 1000) / 7.0;
                case 4: return random();
                // A full 64-bit number, far beyond the small ids and times that the other cases
                // give.
                case 5: return std::string(1 + random() % 4, static_cast<char>('a' + random() % 26));
                // Real phase, style and code names, so that some random fields get past the first
                // check and reach the branches behind it.
                case 6: return std::vector<std::string>{"listening", "filling", "finishing", "editing", "recording",
                                                        "writing", "smart", "verbatim", "no-templates"}[random() % 9];
                case 7: return tpl("t" + std::to_string(random() % 3), "T");
                case 8: return json{{"id", "m" + std::to_string(random() % 3)}, {"label", "L"}};
                case 9: {
                    json list = json::array();
                    for (std::uint64_t i = random() % 4; i > 0; --i) list.push_back(make(d + 1));
                    return list;
                }
                default: {
                    json object = json::object();
                    // Nested keys are drawn from the whole list, "id" included. A key drawn twice
                    // overwrites the first value.
                    for (std::uint64_t i = random() % 3; i > 0; --i) object[keys[random() % keys.size()]] = make(d + 1);
                    return object;
                }
            }
        };
        return make(depth);
    };

    // Every emit checks, from another thread, that no record of the dictation state is locked.
    std::atomic<int> held{0};
    fake.fw.on_emit = [&](const fakes::FakeFramework::Event&) {
        // The probe needs its own thread: try_lock on a std::mutex that the calling thread already
        // holds is undefined. Joining before returning keeps the emitting thread stopped at the
        // emit, so a lock held there is still held while the probe looks.
        std::thread probe([&] {
            const bool free = ptt.hud.try_lock() && ptt.key_session.try_lock() && ptt.account.try_lock() &&
                              visits.recording.try_lock() && ptt.chosen_mic_label.try_lock();
            if (!free) ++held;
        });
        probe.join();
    };

    for (int round = 0; round < 3000; ++round) {
        json event = json::object();
        event["type"] = types[random() % types.size()];
        // The index starts at 1 to leave out "id", which the next line sets. "type" is still in
        // the draw, so now and then an event gets a type of the wrong kind.
        for (std::uint64_t i = random() % 6; i > 0; --i) event[keys[1 + random() % (keys.size() - 1)]] = value(0);
        // Ids 0 to 3 cover the same small range as the session ids below, so events often match
        // the session and often miss it.
        if (random() % 3 == 0) event["id"] = static_cast<std::uint64_t>(random() % 4);
        if (random() % 50 == 0) event = value(0);  // not an object at all

        KeySession before;
        {
            auto session = ptt.key_session.lock();
            // The handler never starts a session, so without this an ended one would stay idle for
            // the remaining rounds and the stop and end branches would no longer be tried. About
            // one round in five gets a new status and id.
            if (random() % 5 == 0) {
                session->status = static_cast<KeySessionStatus>(random() % 3);
                session->session_id = random() % 4;
            }
            // Copied under the same lock as the change above, so it is exactly the state the event
            // meets.
            before = *session;
        }
        const VisitRecording recording = visits.recording.get();
        // Stops at the first event that throws and prints it, as later rounds would run on a
        // half-applied state.
        ASSERT_NO_THROW(play(event)) << event.dump();
        const KeySession after = *ptt.key_session.lock();
        SCOPED_TRACE(event.dump());
        if (before.status == KeySessionStatus::Idle) {
            EXPECT_EQ(after.status, KeySessionStatus::Idle);
        }
        if (after.status != before.status) {
            // Two moves are allowed: any session may end, and a recording one may go to writing,
            // as a cap does. The id has to stay the same in both, or a later result could no
            // longer be matched.
            const bool stopped = before.status == KeySessionStatus::Recording && after.status == KeySessionStatus::Writing;
            EXPECT_TRUE(after.status == KeySessionStatus::Idle || stopped);
            EXPECT_EQ(after.session_id, before.session_id);
        }
        EXPECT_EQ(visits.recording.get(), recording) << "visit records change only through the visit side";
        // Moves the clock between events, so reverts of 6 s and 8 s come due among later rounds,
        // and what they emit passes through the lock probe as well.
        fake.advance(1s);
    }
    EXPECT_EQ(held.load(), 0) << "a record's lock was held while emitting";
}

}  // namespace
}  // namespace tavo
