// The push-to-talk key session: timelines of key events on the session record, the bar's main
// button, and each PttEvent carried out against the fakes (commands, cards, log lines, the
// front application, the watchdog, the page reload).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "dictation/engine_events.h"
#include "dictation/dictation_kind.h"
#include "dictation/engine_watchdog.h"
#include "dictation/key_events.h"
#include "dictation/key_session.h"
#include "dictation/key_session_events.h"
#include "dictation/ptt_clock.h"
#include "dictation/ptt_state.h"
#include "dictation/visit_state.h"
#include "fakes/fake_app.h"
#include "pages/page_load.h"
#include "settings/key_watch.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace tavo {
namespace {

using S = KeySessionStatus;
using E = PttEvent;

// ---------------------------------------------------------------- timelines on the record

struct Key {
    std::uint64_t at;  // ms on the PttState clock
    // The four bytes the rows use are 0 for a press of the dictation key, 1 for its release, 2 for
    // another key and 3 for Space. The row with 4, 255 and 9 shows that other values leave the
    // session as it was.
    PttKeyEvent event;
    E expected;
};

// One row of the table: the keys are fed in order to a fresh session, and status, latched and
// paused are compared only once, after the last key. What happens in between is checked through
// the event each key returns.
struct Timeline {
    const char* name;
    bool toggle;
    std::vector<Key> keys;
    S status;
    bool latched;
    bool paused;
};

// In hold mode the length of the first press decides what its release means. Pressed at 0 and
// released at 299 the session latches and keeps recording; released at 300 it stops. Toggle mode
// has no such limit: a first release at 5000 still leaves the recording running, and its step is
// None rather than Latched.
const std::vector<Timeline> timelines = {
    {"hold 299 ms latches", false, {{0, 0, E::Start}, {299, 1, E::Latched}}, S::Recording, true, false},
    {"hold 300 ms stops", false, {{0, 0, E::Start}, {300, 1, E::Stop}}, S::Writing, false, false},
    {"latched, then press and release stops", false,
     {{0, 0, E::Start}, {80, 1, E::Latched}, {2000, 0, E::None}, {2050, 1, E::Stop}}, S::Writing, true, false},
    {"latched and paused, then press and release resumes", false,
     {{0, 0, E::Start}, {80, 1, E::Latched}, {500, 0, E::None}, {600, 3, E::Pause}, {700, 1, E::None},
      {900, 0, E::None}, {950, 1, E::Resume}},
     S::Recording, true, false},
    {"toggle: the first tap latches silently, the second stops", true,
     {{0, 0, E::Start}, {80, 1, E::None}, {1000, 0, E::None}, {1080, 1, E::Stop}}, S::Writing, true, false},
    {"toggle: a long first press latches too", true,
     {{0, 0, E::Start}, {5000, 1, E::None}, {6000, 0, E::None}, {6010, 1, E::Stop}}, S::Writing, true, false},
    {"other key before latching cancels; its release does nothing", false,
     {{0, 0, E::Start}, {40, 2, E::Cancel}, {90, 1, E::None}}, S::Idle, false, false},
    {"other key after latching: the next release is ignored", false,
     {{0, 0, E::Start}, {80, 1, E::Latched}, {500, 0, E::None}, {550, 2, E::None}, {600, 1, E::None}},
     S::Recording, true, false},
    {"Space pauses and latches, again resumes, the release does nothing", false,
     {{0, 0, E::Start}, {500, 3, E::Pause}, {900, 3, E::Resume}, {1500, 1, E::None}}, S::Recording, true, false},
    {"a paused hold keeps running hands-free after the release", false,
     {{0, 0, E::Start}, {500, 3, E::Pause}, {1500, 1, E::None}}, S::Recording, true, true},
    {"a press while writing is busy and changes nothing", false,
     {{0, 0, E::Start}, {400, 1, E::Stop}, {500, 0, E::Busy}, {5000, 1, E::None}}, S::Writing, false, false},
    {"a repeated press while held does nothing", false,
     {{0, 0, E::Start}, {100, 0, E::None}, {400, 1, E::Stop}}, S::Writing, false, false},
    {"a release, other key or Space without a press does nothing", false,
     {{0, 1, E::None}, {10, 2, E::None}, {20, 3, E::None}}, S::Idle, false, false},
    {"Space and other keys while latched but not held do nothing", false,
     {{0, 0, E::Start}, {80, 1, E::Latched}, {200, 3, E::None}, {300, 2, E::None}}, S::Recording, true, false},
    {"bytes outside 0-3 do nothing", false, {{0, 4, E::None}, {10, 255, E::None}, {20, 0, E::Start}, {30, 9, E::None}},
     S::Recording, false, false},
    {"a clock that went back counts as no time held", false, {{1000, 0, E::Start}, {400, 1, E::Latched}},
     S::Recording, true, false},
};

TEST(KeySessionTimeline, EachEventGivesItsStep) {
    for (const Timeline& t : timelines) {
        KeySession session;
        // Starting from 41 instead of the default makes the id check below tell more: a step that
        // returned a default or zero id would not pass.
        session.next_id = 41;
        session.toggle = t.toggle;
        for (const Key& k : t.keys) {
            const PttStep step = ptt_key_step(session, k.event, k.at);
            EXPECT_EQ(step.event, k.expected) << t.name << " at " << k.at << " event " << int(k.event);
            // The id is compared only for steps that carry an event. For a None step the table
            // says nothing about the id.
            if (step.event != E::None) {
                EXPECT_EQ(step.id, 41u) << t.name;
            }
        }
        EXPECT_EQ(session.status, t.status) << t.name;
        // Latched outlives the stop. A session that latched at 80 and stopped at 2050 is Writing
        // with latched still true, while a plain hold of 300 ms ends with it false.
        EXPECT_EQ(session.latched, t.latched) << t.name;
        EXPECT_EQ(session.paused, t.paused) << t.name;
    }
}

// An id is used up by its start, even if the session is cancelled at once. Session 1 ends after 10
// ms, the next press gets 2, and next_id is then 3.
TEST(KeySessionTimeline, EachStartTakesTheNextIdAndItsPressTime) {
    KeySession session;
    EXPECT_EQ(ptt_key_step(session, 0, 1000), (PttStep{E::Start, 1}));
    EXPECT_EQ(session.pressed_at, 1000u);
    EXPECT_EQ(ptt_key_step(session, 2, 1010), (PttStep{E::Cancel, 1}));
    // No release comes between the cancel and this press, yet it starts a session. The cancel must
    // therefore also end the held state, or this press would count as a repeated one and do
    // nothing.
    EXPECT_EQ(ptt_key_step(session, 0, 5000), (PttStep{E::Start, 2}));
    EXPECT_EQ(session.pressed_at, 5000u);
    EXPECT_EQ(session.next_id, 3u);
    // Held time counts from the starting press, not from a later one.
    EXPECT_EQ(ptt_key_step(session, 1, 5299), (PttStep{E::Latched, 2}));
}

// The bar's main button acts on the same session record as the key, but a single press is the
// whole gesture: there is no release to wait for, so a start is hands-free from the first moment.
// While the key itself is down the button does nothing.
TEST(KeySessionTimeline, BarMainPress) {
    struct Row {
        const char* name;
        // Passed to bar_main_press as the starting state and changed in place, so after the call
        // it holds the result that the status, latched and paused columns are compared with.
        KeySession before;
        PttStep expected;
        S status;
        bool latched;
        bool paused;
    };
    KeySession held;
    held.key_down = true;
    KeySession writing;
    writing.status = S::Writing;
    writing.session_id = 7;
    // Latched is left false here on purpose: the row expects true afterwards, which shows that
    // resuming from the bar itself makes the session hands-free. The recording session below
    // starts the same way and stays unlatched when it stops.
    KeySession paused;
    paused.status = S::Recording;
    paused.paused = true;
    paused.session_id = 7;
    KeySession recording;
    recording.status = S::Recording;
    recording.session_id = 7;
    KeySession idle;
    idle.next_id = 9;
    const std::vector<Row> rows = {
        {"the key is held", held, {}, S::Idle, false, false},
        {"idle starts hands-free", idle, {E::Start, 9}, S::Recording, true, false},
        {"writing is busy", writing, {E::Busy, 7}, S::Writing, false, false},
        {"paused resumes", paused, {E::Resume, 7}, S::Recording, true, false},
        {"recording stops", recording, {E::Stop, 7}, S::Writing, false, false},
    };
    // Each row is copied because the call writes into its session and the table is const.
    for (Row row : rows) {
        EXPECT_EQ(bar_main_press(row.before, 123), row.expected) << row.name;
        EXPECT_EQ(row.before.status, row.status) << row.name;
        EXPECT_EQ(row.before.latched, row.latched) << row.name;
        EXPECT_EQ(row.before.paused, row.paused) << row.name;
    }
}

// The choice goes through three sources and takes the first that gives a process other than our
// own: the current foreground, then the process the bar took the keyboard from, then the bar's own
// record. With 777, 555 and 333 on offer, 777 wins; with our own 4242 in front it is 555; without
// that record it is 333.
TEST(KeySessionTimeline, TheFrontApplicationsOrderOfPreference) {
    constexpr std::uint32_t own = 4242;
    struct Row {
        const char* name;
        std::optional<std::uint32_t> foreground;
        // Says whether had_pid is valid. When it is false the pid is 0 and must be passed over,
        // not returned.
        bool had;
        std::uint32_t had_pid;
        FrontProcess bar_front;
        std::optional<std::uint32_t> expected;
    };
    const std::vector<Row> rows = {
        {"a foreign foreground wins", 777, true, 555, {true, 333}, 777},
        {"our own window in front: the one the bar took the keyboard from", own, true, 555, {true, 333}, 555},
        {"then the bar's record", own, false, 0, {true, 333}, 333},
        {"no foreground at all", std::nullopt, false, 0, {true, 333}, 333},
        {"nothing foreign anywhere", own, false, 0, {false, 0}, std::nullopt},
    };
    for (const Row& r : rows)
        EXPECT_EQ(choose_front_process(r.foreground, own, r.had, r.had_pid, r.bar_front), r.expected) << r.name;
}

// The first argument picks between the hold text and the hands-free text. A missing language drops
// its separator as well, so the line never ends in a dangling dot. The key label is repeated in
// the pause part because pausing is a chord with Space.
TEST(KeySessionTimeline, Hints) {
    EXPECT_EQ(listening_hint(false, "Right Ctrl", std::nullopt), "Release Right Ctrl to paste");
    EXPECT_EQ(listening_hint(false, "Right Ctrl", "French"), "Release Right Ctrl to paste \u00b7 French");
    EXPECT_EQ(listening_hint(true, "Right Alt", "French"),
              "Right Alt paste \u00b7 Right Alt + Space pause \u00b7 French");
    EXPECT_EQ(hands_free_hint("F8", std::nullopt), "F8 paste \u00b7 F8 + Space pause");
}

// ---------------------------------------------------------------- against the fakes

constexpr std::uint32_t emr_pid = 777;

// Runs the real key handler against fake windows, processes, time and scripts. The fake
// application must stay the first member, since app and ptt are references into it and are bound
// while the fixture is being constructed.
struct KeySessionFixture : ::testing::Test {
    fakes::FakeApp fake{with_settings()};
    App& app = fake.app;
    PttState& ptt = fake.ptt();
    // The wall clock in milliseconds, moved by hand. It feeds the times shown on the bar;
    // fake.advance is what the tests use to let the waits run out.
    std::uint64_t wall = 1'000'000;

    // Static because it runs inside the initializer of the first member, before the rest of the
    // fixture exists.
    static Settings with_settings() {
        Settings s;
        s.dictation.hotkey = "RightControl";
        s.dictation.language = "fra";
        s.dictation.kind = DictationKind::Radiology;
        s.dictation.lastTemplateId = "t1";
        return s;
    }

    // Sets up what a start needs to succeed: a main window to receive the commands, a foreign
    // application in front, and an account that is known, signed in and enabled. Tests then take
    // away one of these to see how the session fails.
    void SetUp() override {
        fake.add_window("main");
        fake.desk.wins.add(1, fakes::plain_window(emr_pid, "Chart"));
        fake.desk.wins.foreground = 1;
        fake.desk.procs.image_paths[emr_pid] = "/usr/lib/firefox-esr/firefox-esr";
        {
            // The inner block gives the account lock back before set-up goes on, so it is not held
            // when a key event later reads the account.
            auto account = ptt.account.lock();
            account->known = true;
            account->signed_in = true;
            account->enabled = true;
            account->templates = {{"t1", "CT head", DictationKind::Radiology}};
        }
        // The clock is a shared function object and this lambda holds a pointer to the fixture.
        // TearDown has to put the real clock back, or later tests would call into a destroyed
        // object.
        key_session_wall_clock() = [this] { return wall; };
    }
    void TearDown() override { key_session_wall_clock() = now_unix_ms; }

    void key(PttKeyEvent event) { on_ptt_key(app, event); }
    // The mode lives in two places, the settings and the session record that the key step reads,
    // so both are changed together.
    void set_toggle(bool on) {
        fake.shared().settings.lock()->dictation.mode = on ? DictationMode::Toggle : DictationMode::Hold;
        ptt.key_session.lock()->toggle = on;
    }
    // Returns a copy, and the lock ends with the expression. Each call therefore shows the state
    // at that moment, and a test cannot hold the lock while it sends the next key.
    KeySession session() { return *ptt.key_session.lock(); }
    HudState view() { return ptt.hud.get(); }

    // The commands handed to the engine since the last call.
    // The bar's level preview, which the ready bar turns on and off, is left out.
    std::vector<nlohmann::ordered_json> commands() {
        std::vector<nlohmann::ordered_json> out;
        const auto evals = fake.fw.evals();
        const std::string head = "window.__tavoPtt&&window.__tavoPtt.command(";
        for (std::size_t i = seen_; i < evals.size(); ++i) {
            const std::string& s = evals[i].script;
            if (!s.starts_with(head)) continue;
            auto command = nlohmann::ordered_json::parse(s.substr(head.size(), s.size() - head.size() - 1));
            if (command.value("type", "") != "micPreview") out.push_back(std::move(command));
        }
        // Moves past everything seen, including skipped scripts and previews. Each call uses up
        // its commands, which is why some tests call it only to throw away the earlier ones.
        seen_ = evals.size();
        return out;
    }
    // Goes through commands(), so it uses them up too: after types() the same commands cannot be
    // looked at again for their other members.
    std::vector<std::string> types() {
        std::vector<std::string> out;
        for (const auto& c : commands()) out.push_back(c.at("type").get<std::string>());
        return out;
    }
    // A held tap: start, then latched (released well within 300 ms of the press).
    void tap_start() {
        key(0);
        key(1);
    }
    std::size_t seen_ = 0;
};

TEST_F(KeySessionFixture, StartSendsTheCommandAndShowsStarting) {
    key(0);
    const auto sent = commands();
    ASSERT_EQ(sent.size(), 1u);
    // Parsed again without the order, so this checks only the members and their values. The stop
    // and cancel tests compare the dumped text and so fix the order too.
    EXPECT_EQ(json::parse(sent[0].dump()),
              json::parse(R"({"type":"start","id":1,"templateId":"t1","kind":"radiology","language":"fra"})"));
    const HudState hud = view();
    EXPECT_EQ(hud.bar, "dictation");
    EXPECT_EQ(hud.phase, "connecting");
    EXPECT_EQ(hud.tone, "neutral");
    EXPECT_EQ(hud.title, "Starting\u2026");
    EXPECT_EQ(hud.detail, "Release Right Ctrl to paste \u00b7 French");
    EXPECT_TRUE(hud.hold);
    EXPECT_FALSE(hud.latched);
    EXPECT_EQ(hud.keyLabel, "Right Ctrl");
    EXPECT_EQ(hud.startedAt, wall);
    EXPECT_EQ(hud.elapsedMs, 0u);
    ASSERT_TRUE(hud.template_);
    EXPECT_EQ(hud.template_->id, "t1");
    EXPECT_TRUE(hud.visible);
    // The name comes from the window in front: window 1 belongs to process 777, whose image path
    // is the Firefox one. The pid is kept with it so that the stop can tell whether the front
    // application has changed.
    EXPECT_EQ(ptt.front_app.get(), (FrontApp{"Firefox", static_cast<std::int32_t>(emr_pid)}));
    EXPECT_FALSE(ptt.engine_heard_dictation.get());
    EXPECT_TRUE(dictation_recording().load());
    EXPECT_EQ(fake.lines_starting("push-to-talk: start").size(), 1u);
    EXPECT_EQ(fake.lines_starting("push-to-talk: start").front(), "push-to-talk: start language=fra");
}

// Every record is filled with a leftover value first, because an empty record would pass even if
// the start cleared nothing. A selection left from an earlier session would otherwise go out with
// the next stop.
TEST_F(KeySessionFixture, StartClearsTheLastSessionsRecords) {
    ptt.captured_selection.set("old selection");
    ptt.pending_edit.set(PendingEdit{"a", 1, "b"});
    ptt.last_guard.set(json{{"x", 1}});
    ptt.bar_hidden_by_user.store(true);
    ptt.mic_fell_back.store(true);
    key(0);
    EXPECT_FALSE(ptt.captured_selection.get());
    EXPECT_FALSE(ptt.pending_edit.get());
    EXPECT_FALSE(ptt.last_guard.get());
    EXPECT_FALSE(ptt.bar_hidden_by_user.load());
    EXPECT_FALSE(ptt.mic_fell_back.load());
}

TEST_F(KeySessionFixture, OurOwnWindowInFrontLeavesNoFrontApp) {
    fake.desk.wins.add(2, fakes::plain_window(fake.desk.procs.own_pid, "TAVO"));
    fake.desk.wins.foreground = 2;
    key(0);
    EXPECT_FALSE(ptt.front_app.get());
    fake.desk.wins.foreground = 1;
    // Set only after the first press. At that press neither the foreground nor this record named a
    // foreign process, so the front application stayed empty; the stop then finds process 777,
    // logs the change and stores it.
    ptt.bar_front.set({true, emr_pid});
    key(1);
    key(0);
    key(1);  // stop: the foreground is foreign again and differs
    EXPECT_EQ(fake.lines_starting("push-to-talk: front app changed while recording; pasting there").size(), 1u);
    EXPECT_EQ(ptt.front_app.get(), (FrontApp{"Firefox", static_cast<std::int32_t>(emr_pid)}));
}

// The command cannot be delivered without the main window, so the start is undone within the same
// key event: status is Idle again, the recording flag is off and the card offers to open TAVO. Id
// 1 stays used, so the next start gets 2.
TEST_F(KeySessionFixture, WithoutTheEngineTheStartEndsAtOnce) {
    fake.fw.remove_window("main");
    key(0);
    EXPECT_EQ(session().status, S::Idle);
    EXPECT_FALSE(dictation_recording().load());
    EXPECT_EQ(view().title, "Sign in to TAVO first");
    EXPECT_EQ(view().actions, std::vector<std::string>{"openTavo"});
    // The key is still held; its release does nothing, the next press starts the next id.
    key(1);
    fake.add_window("main");
    key(0);
    EXPECT_EQ(session().session_id, 2u);
    EXPECT_EQ(session().status, S::Recording);
}

// The first tap latches, so it takes a second press and release to stop. The selection member is
// sent as null when nothing was captured, not left out.
TEST_F(KeySessionFixture, StopSendsNoSelectionAndShowsWriting) {
    tap_start();
    EXPECT_EQ(types(), (std::vector<std::string>{"start"}));
    EXPECT_TRUE(view().latched);
    key(0);
    key(1);
    const auto sent = commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].dump(), R"({"type":"stop","id":1,"selection":null})");
    EXPECT_EQ(view().phase, "writing");
    EXPECT_EQ(view().title, "Writing the report\u2026");
    EXPECT_EQ(view().detail, "CT head");
    EXPECT_FALSE(dictation_recording().load());
    EXPECT_EQ(fake.lines_starting("push-to-talk: released").size(), 1u);
}

TEST_F(KeySessionFixture, AStopWithACapturedSelectionCarriesIt) {
    tap_start();
    // Has to be set after the tap, since a start clears the captured selection. Its presence
    // changes both the stop command and the title shown while writing.
    ptt.captured_selection.set("pain in the left knee");
    key(0);
    key(1);
    const auto sent = commands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].dump(), R"({"type":"stop","id":1,"selection":"pain in the left knee"})");
    EXPECT_EQ(view().title, "Rewriting the selection\u2026");
}

TEST_F(KeySessionFixture, OtherKeyCancels) {
    key(0);
    key(2);
    const auto sent = commands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].dump(), R"({"type":"cancel","id":1})");
    EXPECT_EQ(session().status, S::Idle);
    EXPECT_FALSE(dictation_recording().load());
}

// The time shown is made of elapsedMs, the sum of the finished stretches, and startedAt, the start
// of the running one. Pausing after 3000 ms moves 3000 into elapsedMs and empties startedAt. After
// 10,000 ms of pause, startedAt becomes the new wall time and elapsedMs is still 3000, so the
// pause is not counted.
TEST_F(KeySessionFixture, PauseAndResumeOnTheWallClock) {
    set_toggle(false);
    key(0);
    wall += 3000;
    key(3);
    HudState hud = view();
    EXPECT_EQ(hud.phase, "paused");
    EXPECT_EQ(hud.title, "Paused");
    EXPECT_EQ(hud.detail, "Right Ctrl + Space to resume");
    EXPECT_EQ(hud.elapsedMs, 3000u);
    EXPECT_FALSE(hud.startedAt);
    EXPECT_TRUE(hud.paused);
    EXPECT_TRUE(hud.latched);
    EXPECT_TRUE(dictation_recording().load()) << "a paused session still records: Space resumes it";
    wall += 10'000;
    key(3);
    hud = view();
    EXPECT_EQ(hud.phase, "listening");
    EXPECT_EQ(hud.title, "Dictating report");
    EXPECT_EQ(hud.detail, "Right Ctrl paste \u00b7 Right Ctrl + Space pause \u00b7 French");
    EXPECT_EQ(hud.startedAt, wall);
    EXPECT_EQ(hud.elapsedMs, 3000u);
    EXPECT_FALSE(hud.paused);
    key(1);  // the release after Space does nothing
    EXPECT_EQ(types(), (std::vector<std::string>{"start", "pause", "resume"}));
    EXPECT_EQ(fake.lines_starting("push-to-talk: paused").size(), 1u);
    EXPECT_EQ(fake.lines_starting("push-to-talk: resumed").size(), 1u);
}

// The title of a listening bar depends on the dictation kind; the radiology session in the test
// above resumes with a different one.
TEST_F(KeySessionFixture, ResumeOfAClinicalDictationListens) {
    fake.shared().settings.lock()->dictation.kind = DictationKind::Clinical;
    key(0);
    key(3);
    key(3);
    EXPECT_EQ(view().title, "Listening");
}

// Busy replaces only the detail line. Phase and title stay those of the report being written,
// nothing is sent to the engine, and the higher generation shows that the bar was shown afresh.
TEST_F(KeySessionFixture, APressWhileWritingShowsBusyOnly) {
    tap_start();
    key(0);
    key(1);
    (void)commands();
    const HudState before = view();
    const auto generation = ptt.bar_generation.load();
    key(0);
    key(1);
    EXPECT_TRUE(commands().empty());
    const HudState after = view();
    EXPECT_EQ(after.detail, "Still writing the last report\u2026");
    EXPECT_EQ(after.phase, before.phase);
    EXPECT_EQ(after.title, before.title);
    EXPECT_TRUE(after.visible);
    EXPECT_GT(ptt.bar_generation.load(), generation);
    EXPECT_EQ(session().status, S::Writing);
}

TEST_F(KeySessionFixture, ALatchedListeningBarShowsTheHandsFreeHint) {
    key(0);
    // Written straight into the bar state in place of the engine's own report that it listens.
    // After a start the phase is still connecting, and this test needs the latch to arrive while
    // the bar is already listening.
    ptt.hud.lock()->phase = "listening";
    key(1);
    EXPECT_EQ(view().detail, "Right Ctrl paste \u00b7 Right Ctrl + Space pause \u00b7 French");
    EXPECT_TRUE(view().latched);
}

// The four events come as press, Space, other key, release, a whole gesture. None of them may
// reach the session record: key_down stays false and next_id stays 1, so no id is lost while
// dictation is off.
TEST_F(KeySessionFixture, DictationOffDoesNothing) {
    ptt.account.lock()->enabled = false;
    for (PttKeyEvent e : {0, 3, 2, 1}) key(e);
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(session().status, S::Idle);
    EXPECT_EQ(session().next_id, 1u);
    EXPECT_FALSE(session().key_down);
    EXPECT_FALSE(view().visible);
}

// With visit mode on and the visit bar selected, the key drives the visit's own record instead of
// the dictation's. The dictation's next_id must stay 1, which shows that no session was started
// and cancelled on the way.
TEST_F(KeySessionFixture, VisitModeTakesTheKeyWhileNoDictationRuns) {
    auto& visits = state<VisitState>(app);
    visits.visit_mode.store(true);
    fake.shared().settings.lock()->dictation.bar = BarMode::Visit;
    key(0);
    EXPECT_TRUE(visits.recording.lock()->key_down);
    key(2);
    EXPECT_TRUE(visits.recording.lock()->other_key);
    key(3);
    key(1);
    EXPECT_FALSE(visits.recording.lock()->key_down);
    key(0);
    EXPECT_FALSE(visits.recording.lock()->other_key) << "a new press clears the chord mark";
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(session().status, S::Idle);
    EXPECT_EQ(session().next_id, 1u);
}

TEST_F(KeySessionFixture, ARunningDictationKeepsTheKeyInVisitMode) {
    // The dictation starts before visit mode is switched on. The other key must then still go to
    // the running session and cancel it; sent to the visit instead, it would leave a recording
    // that its own key can no longer end.
    key(0);
    auto& visits = state<VisitState>(app);
    visits.visit_mode.store(true);
    fake.shared().settings.lock()->dictation.bar = BarMode::Visit;
    key(2);
    EXPECT_EQ(session().status, S::Idle) << "the chord cancelled the dictation";
    EXPECT_FALSE(visits.recording.lock()->other_key);
}

// Covers the three states in turn: idle, where nothing is sent or logged; recording, where the
// cancel goes out; and writing, where the discard is ignored and the report goes on.
TEST_F(KeySessionFixture, DiscardFromTheBarOnlyWhileRecording) {
    discard_dictation_from_bar(app);
    EXPECT_TRUE(commands().empty());
    EXPECT_TRUE(fake.lines_starting("push-to-talk: recording discarded").empty());

    key(0);
    (void)commands();
    discard_dictation_from_bar(app);
    EXPECT_EQ(commands().front().dump(), R"({"type":"cancel","id":1})");
    EXPECT_EQ(session().status, S::Idle);
    EXPECT_EQ(fake.lines_starting("push-to-talk: recording discarded from the bar").size(), 1u);

    // Releases the key still held from the discarded session. The next tap then starts and latches
    // session 2, and the tap after that stops it.
    key(1);
    key(0);
    key(1);
    key(0);
    key(1);  // session 2 writing
    (void)commands();
    discard_dictation_from_bar(app);
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(session().status, S::Writing);
}

// ---------------------------------------------------------------- the engine watchdog

TEST_F(KeySessionFixture, ASilentEngineEndsTheSession) {
    // The watchdog gives the engine about five seconds from the start to send anything. Stopping
    // early does not help: the second row is already writing and still ends with the same card,
    // because no event has come.
    struct Row {
        const char* name;
        bool stop_first;
    };
    for (const Row& row : {Row{"recording", false}, Row{"writing (stopped within the wait)", true}}) {
        // A fresh record for each row, so both sessions have id 1. That is why the start after the
        // loop gets 2, although two sessions have already run.
        ptt.key_session.set(KeySession{});
        key(0);
        if (row.stop_first) {
            key(1);
            key(0);
            key(1);
            ASSERT_EQ(session().status, S::Writing) << row.name;
        }
        // The two steps bracket the wait: after 4900 ms the session is still alive, after 5100 ms
        // it is over.
        fake.advance(4900ms);
        EXPECT_NE(session().status, S::Idle) << row.name;
        fake.advance(200ms);
        EXPECT_EQ(session().status, S::Idle) << row.name;
        EXPECT_FALSE(dictation_recording().load()) << row.name;
        EXPECT_EQ(view().title, "Sign in to TAVO first") << row.name;
        EXPECT_EQ(view().phase, "error") << row.name;
        // In the first row the key is still down when the watchdog ends the session. Without this
        // release the next press would be taken as a repeated one.
        key(1);
    }
    // The next hold starts the next id.
    key(0);
    EXPECT_EQ(session().status, S::Recording);
    EXPECT_EQ(session().session_id, 2u) << "ids only grow";
}

TEST_F(KeySessionFixture, AnyEngineEventOrANewerSessionQuietsTheWatchdog) {
    key(0);
    // Any event for the session will do, even a plain sound level, since it proves that the engine
    // is there. The 6 s that follow are longer than the wait.
    handle_ptt_event_message(app, json{{"type", "level"}, {"id", 1}, {"level", 0.2}});
    fake.advance(6s);
    EXPECT_EQ(session().status, S::Recording) << "an event arrived within the wait";

    key(2);  // cancel; a newer session starts
    key(0);
    EXPECT_EQ(session().session_id, 2u);
    // Calls the check directly for session 1 while session 2 is recording. A check acts only for
    // the id it was made for, so a late one cannot end a newer session.
    engine_watchdog_check(app, 1);
    EXPECT_EQ(session().status, S::Recording);
    EXPECT_EQ(session().session_id, 2u);
}

TEST_F(KeySessionFixture, AnErrorWithinTheWaitIsTheErrorsCardNotTheWatchdogs) {
    key(0);
    handle_ptt_event_message(app, json{{"type", "error"}, {"id", 1}, {"code", "microphone"}});
    EXPECT_EQ(view().title, "No microphone found");
    key(1);
    key(0);  // the next session
    handle_ptt_event_message(app, json{{"type", "state"}, {"id", 2}, {"phase", "listening"}});
    // Runs past the waits of both sessions. The first ended with its error card, and its pending
    // check must neither replace that card nor touch session 2, which has had its own event.
    fake.advance(6s);
    EXPECT_EQ(session().status, S::Recording);
    EXPECT_EQ(session().session_id, 2u);
}

// ---------------------------------------------------------------- a reload of the web app

TEST_F(KeySessionFixture, AReloadEndsADictationRecordingOrWriting) {
    end_dictation_on_reload(app);
    EXPECT_TRUE(fake.lines_starting("push-to-talk: TAVO reloaded").empty()) << "idle: nothing to end";

    tap_start();
    key(0);
    key(1);
    ASSERT_EQ(session().status, S::Writing);
    end_dictation_on_reload(app);
    EXPECT_EQ(session().status, S::Idle);
    EXPECT_FALSE(dictation_recording().load());
    EXPECT_EQ(fake.lines_starting("push-to-talk: TAVO reloaded; dictation ended").size(), 1u);
    EXPECT_EQ(view().title, "Couldn't reach TAVO");
    (void)commands();
    key(0);
    EXPECT_EQ(types(), (std::vector<std::string>{"start"}));
    EXPECT_EQ(session().session_id, 2u);
}

TEST_F(KeySessionFixture, TheMainPagesLoadReportEndsTheDeadSession) {
    key(0);
    ASSERT_EQ(session().status, S::Recording);
    // Reaches the same ending through the page's load report, as the matching log line shows. The
    // release that follows frees the key, which was down when the session ended.
    after_page_report(app);
    EXPECT_EQ(session().status, S::Idle);
    EXPECT_EQ(fake.lines_starting("push-to-talk: TAVO reloaded; dictation ended").size(), 1u);
    key(1);
    key(0);
    EXPECT_EQ(session().status, S::Recording);
    EXPECT_EQ(session().session_id, 2u);
}

}  // namespace
}  // namespace tavo

namespace tavo {
namespace {

TEST_F(KeySessionFixture, SetDictationKind) {
    ptt.account.lock()->templates = {{"t1", "CT head", DictationKind::Radiology},
                                     {"c1", "SOAP", DictationKind::Clinical}};
    // Each kind remembers its own template. The account holds t1 for radiology and c1 for
    // clinical, so the switch has to bring up c1 on the bar and in the command without touching
    // the other.
    fake.shared().settings.lock()->dictation.lastClinicalTemplateId = "c1";
    ptt.last_report_visit.set("visit-9");
    set_dictation_kind(app, DictationKind::Clinical);
    EXPECT_EQ(fake.settings().dictation.kind, DictationKind::Clinical);
    ASSERT_TRUE(fake.settings_file());
    EXPECT_NE(fake.settings_file()->find("clinical"), std::string::npos);
    EXPECT_EQ(view().kind, "clinical");
    ASSERT_TRUE(view().template_);
    EXPECT_EQ(view().template_->id, "c1");
    EXPECT_FALSE(ptt.last_report_visit.get());
    EXPECT_EQ(fake.lines_starting("dictation kind: clinical").size(), 1u);
    const auto sent = commands();
    ASSERT_FALSE(sent.empty());
    // The last command is taken because other commands may precede it; what matters is that the
    // engine ends up with this kind and template.
    EXPECT_EQ(json::parse(sent.back().dump()), json::parse(R"({"type":"setKind","kind":"clinical","templateId":"c1"})"));

    // The same kind again: not saved again, the engine still told; no current template: null.
    fake.shared().settings.lock()->dictation.lastTemplateId.reset();
    set_dictation_kind(app, DictationKind::Radiology);
    EXPECT_EQ(json::parse(commands().back().dump()),
              json::parse(R"({"type":"setKind","kind":"radiology","templateId":null})"));
    EXPECT_FALSE(view().template_);
}

// The id is stored under the kind set at that moment: t2 goes to the radiology member, and after
// the change of kind c7 goes to the clinical one while t2 stays.
TEST_F(KeySessionFixture, ChooseTemplateRemembersItForTheKindSetNow) {
    choose_template(app, "t2");
    EXPECT_EQ(fake.settings().dictation.lastTemplateId, "t2");
    EXPECT_FALSE(fake.settings().dictation.lastClinicalTemplateId);
    ASSERT_TRUE(fake.settings_file());
    // Removing the file makes a second save visible. If choosing the same id wrote the settings
    // again, the file would be back.
    std::filesystem::remove(fake.settings_path());
    choose_template(app, "t2");
    EXPECT_FALSE(fake.settings_file()) << "the same id again: nothing is applied";
    fake.shared().settings.lock()->dictation.kind = DictationKind::Clinical;
    choose_template(app, "c7");
    EXPECT_EQ(fake.settings().dictation.lastClinicalTemplateId, "c7");
    EXPECT_EQ(fake.settings().dictation.lastTemplateId, "t2");
}

}  // namespace
}  // namespace tavo

namespace tavo {
namespace {

TEST_F(KeySessionFixture, AnOrdinaryHotkeyAsTheDictationKey) {
    fake.shared().settings.lock()->dictation.hotkey = "Control+Alt+F8";
    // An editable text field in the front application has the focus, so there is a place where a
    // copy could be tried. Without it the empty list of key events below would prove nothing about
    // the hotkey.
    auto field = fakes::fake_element(platform::ElementRole::Edit, emr_pid);
    field->edit = platform::EditTraits{.editable = true, .editable_text = true, .text = true};
    fake.desk.tree.focused = field;
    // The hotkey gives only presses and releases, through the same queue as the hook's events.
    key(0);
    EXPECT_EQ(view().detail, "Release Ctrl+Alt+F8 to paste \u00b7 French");
    EXPECT_EQ(view().keyLabel, "Ctrl+Alt+F8");
    key(1);
    EXPECT_EQ(session().status, S::Recording);
    EXPECT_TRUE(session().latched);
    key(0);
    key(1);
    EXPECT_EQ(types(), (std::vector<std::string>{"start", "stop"}));
    // Hold mode with another key than Right Ctrl: no copy is tried, so no chord is pressed.
    fake.advance(100ms);
    EXPECT_TRUE(fake.desk.keys.events().empty());

    // The same field with Right Ctrl as the key: the copy is tried.
    end_dictation_on_reload(app);
    fake.shared().settings.lock()->dictation.hotkey = "RightControl";
    key(1);
    key(0);
    // The same 100 ms as in the first half, so the only difference between no keys and a pressed C
    // is the dictation key.
    fake.advance(100ms);
    const auto keys = fake.desk.keys.events();
    EXPECT_NE(std::find(keys.begin(), keys.end(), "C down"), keys.end());
}

}  // namespace
}  // namespace tavo
