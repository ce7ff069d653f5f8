// The bar's actions against the fakes: one table of action by dictation state with the
// commands the engine gets, the card, the settings and the log; the discard question and its
// keep; the box hotkey's keyboard round trip with the 120 ms wait; the bar's size values;
// and the bar stepping aside for the main window.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dictation/bar_actions.h"
#include "dictation/bar_focus.h"
#include "dictation/bar_moves.h"
#include "dictation/bar_toggle.h"
#include "dictation/ptt_state.h"
#include "fakes/fake_app.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace tavo {
namespace {

// The EMR window gets a process id of its own, while the bar and the main window carry the fake's
// own_pid. The tests tell a foreign window from one of ours by that difference.
constexpr std::uint32_t emr_pid = 777;
constexpr platform::WindowId emr_window = 1;
constexpr platform::WindowId bar_window = 50;
constexpr platform::WindowId main_window = 60;

// The states that put() can set up. Paused is no session status of its own: it is a Recording
// session with the latched and paused flags set.
enum class Dictation { Idle, Listening, Paused, Writing };

// This is kept apart from the gtest fixture so that the table test can build a fresh one for each
// row, while the other tests inherit it through BarActions.
struct BarHarness {
    // Must stay the first member: app and ptt below are references into it and are bound in
    // declaration order.
    fakes::FakeApp fake;
    App& app = fake.app;
    PttState& ptt = fake.ptt();
    // Waits that were asked for are recorded here instead of being slept, so a test can check both
    // that a wait happened and how long it was.
    std::vector<std::chrono::milliseconds> sleeps;
    // Copied when the harness is constructed, before setup() replaces the hook, so teardown() can
    // put back whatever was installed then.
    std::function<void(std::chrono::milliseconds)> kept_sleeper = bar_focus_sleeper();

    void setup() {
        fake.add_window("main");
        fake.use_one_screen();
        // Ties the window labels to the ids on the fake desk, which lets a test compare the
        // foreground window with bar_window or main_window.
        fake.fw.native_ids = {{"ptt-hud", bar_window}, {"main", main_window}};
        // The right edge is 1000 + 784 = 1784 and the bottom 900 + 76 = 976, the anchor that the
        // resize test expects.
        fake.fw.frames["ptt-hud"] = {{1000, 900, 784, 76}, 1.0};
        const std::uint32_t own = fake.desk.procs.own_pid;
        fake.desk.wins.add(emr_window, fakes::plain_window(emr_pid, "EMR"));
        fake.desk.wins.add(bar_window, fakes::plain_window(own, "TAVO dictation"));
        fake.desk.wins.add(main_window, fakes::plain_window(own, "TAVO"));
        fake.desk.wins.foreground = emr_window;
        AccountInfo account;
        // With enabled off the main action does nothing, so every flag is set here and the test
        // about that case clears it again.
        account.known = account.signed_in = account.enabled = true;
        // One template of each kind. The table's "nope" matches neither id, which makes it the
        // template the account lacks.
        account.templates = {{"t1", "Soap", DictationKind::Clinical}, {"r1", "Chest CT", DictationKind::Radiology}};
        ptt.account.set(account);
        // The lambda captures this and is stored outside the harness, so teardown() has to run
        // before the harness goes away or the hook would point at a dead object.
        bar_focus_sleeper() = [this](std::chrono::milliseconds d) { sleeps.push_back(d); };
    }
    void teardown() { bar_focus_sleeper() = kept_sleeper; }

    void act(const std::string& action, std::optional<std::string> value = std::nullopt) {
        hud_action_dispatch(app, action, value);
    }
    // The commands handed to the engine since the last call.
    std::vector<json> commands() {
        std::vector<json> out;
        const auto evals = fake.fw.evals();
        // Engine commands are recognised by this script prefix, and other scripts are skipped.
        // What lies between the prefix and the closing parenthesis is the JSON, hence the extra -
        // 1 in the length below.
        const std::string head = "window.__tavoPtt&&window.__tavoPtt.command(";
        for (std::size_t i = seen_; i < evals.size(); ++i) {
            const std::string& s = evals[i].script;
            if (s.starts_with(head)) out.push_back(json::parse(s.substr(head.size(), s.size() - head.size() - 1)));
        }
        // Moves the mark past everything read so far. Calling commands() and dropping the result
        // is therefore how a test discards the commands of its preparation.
        seen_ = evals.size();
        return out;
    }
    // Writes the state straight into the session and the card without running any action, so no
    // command, log line or window call comes from here.
    void put(Dictation face) {
        {
            // The inner braces release the session lock before the card's lock is taken, so the
            // two are not held together.
            auto session = ptt.key_session.lock();
            // Session 9 is the id expected in the pause, resume, stop and cancel commands, and
            // next_id stays one ahead of it.
            session->session_id = 9;
            session->next_id = 10;
            session->status = face == Dictation::Idle      ? KeySessionStatus::Idle
                              : face == Dictation::Writing ? KeySessionStatus::Writing
                                                           : KeySessionStatus::Recording;
            // Listening leaves latched off, which is what lets the pause row show that pausing
            // turns it on.
            session->latched = face == Dictation::Paused;
            session->paused = face == Dictation::Paused;
        }
        auto hud = ptt.hud.lock();
        hud->visible = true;
        hud->phase = face == Dictation::Idle        ? "ready"
                     : face == Dictation::Listening ? "listening"
                     : face == Dictation::Paused    ? "paused"
                                                    : "writing";
        // A title made up for the test, such as "card of ready". If it is still there after an
        // action, the card was not replaced.
        hud->title = "card of " + hud->phase;
        hud->actions = {"finish"};
        // The microphone rows look up their label here: choosing m2 must yield "USB".
        hud->microphones = {{"m1", "Built-in"}, {"m2", "USB"}};
    }
    // Keeps the text of each call, such as "ptt-hud:drag", and leaves out the thread it ran on.
    // The test that cares about the thread reads the fake's list directly.
    std::vector<std::string> window_calls() {
        std::vector<std::string> out;
        for (const auto& call : fake.fw.window_calls()) out.push_back(call.call);
        return out;
    }

private:
    // How many of the fake's scripts commands() has already gone through.
    std::size_t seen_ = 0;
};

struct BarActions : ::testing::Test, BarHarness {
    void SetUp() override { setup(); }
    void TearDown() override { teardown(); }
};

// One action in one state: the commands that reach the engine (micPreview left out unless
// the row is about it), and what else the row checks.
TEST_F(BarActions, EveryActionInEveryStateDoesWhatTheTableSays) {
    // A row gives the starting state, one action with its value, and what must follow from it. The
    // check may be left empty.
    struct Row {
        const char* name;
        Dictation face;
        std::string action;
        std::optional<std::string> value;
        std::vector<json> sent;
        // Compared for setKind, setStyle, micPreview and the unknown action alone. An empty list
        // in another row does not claim that nothing was logged.
        std::vector<std::string> lines;  // the log lines of the row, in order
        std::function<void(BarHarness&)> check;
    };
    const Row rows[] = {
        {"unknown action", Dictation::Idle, "frobnicate", "x", {}, {}, [](BarHarness& t) {
             // The marker title from put() survives, so an unknown action leaves the card as it
             // was.
             EXPECT_EQ(t.ptt.hud.get().title, "card of ready");
         }},
        {"kind refused while recording", Dictation::Listening, "setKind", "clinical", {},
         {"dictation kind: switch refused while recording"}, [](BarHarness& t) {
             // The stored kind starts as Radiology, so finding Radiology here means the refused
             // switch changed nothing.
             EXPECT_EQ(t.fake.settings().dictation.kind, DictationKind::Radiology);
             ASSERT_FALSE(t.fake.events_to("ptt-hud").empty()) << "the unchanged bar is sent again";
             EXPECT_TRUE(t.fake.events_to("ptt-hud").back().starts_with("ptt-hud "));
         }},
        {"kind while idle", Dictation::Idle, "setKind", "clinical", {json{{"type", "setKind"}, {"kind", "clinical"}, {"templateId", nullptr}}},
         {"dictation kind: clinical"}, [](BarHarness& t) { EXPECT_EQ(t.fake.settings().dictation.kind, DictationKind::Clinical); }},
        {"unknown kind", Dictation::Idle, "setKind", "Clinical", {}, {}, [](BarHarness& t) {
             // Kinds are matched with their case: "clinical" is taken in the row above, "Clinical"
             // is not.
             EXPECT_EQ(t.fake.settings().dictation.kind, DictationKind::Radiology);
         }},
        {"style", Dictation::Idle, "setStyle", "verbatim", {json{{"type", "setStyle"}, {"style", "verbatim"}}},
         {"dictation style: verbatim"}, [](BarHarness& t) {
             EXPECT_EQ(t.ptt.hud.get().style, "verbatim");
             EXPECT_FALSE(t.fake.settings_file()) << "the style is not stored locally";
         }},
        {"unknown style", Dictation::Idle, "setStyle", "loud", {}, {}, {}},
        {"template the account lacks", Dictation::Idle, "setTemplate", "nope",
         {json{{"type", "setTemplate"}, {"templateId", "nope"}, {"id", nullptr}}}, {}, [](BarHarness& t) {
             // The engine is still told about the unknown id, with a null session id because
             // nothing is being recorded, but neither the card nor the settings remember it.
             EXPECT_FALSE(t.ptt.hud.get().template_);
             EXPECT_FALSE(t.fake.settings().dictation.lastTemplateId);
         }},
        {"template while recording", Dictation::Listening, "setTemplate", "r1",
         {json{{"type", "setTemplate"}, {"templateId", "r1"}, {"id", 9}}}, {}, [](BarHarness& t) {
             // ASSERT rather than EXPECT, because the next line dereferences the optional. With a
             // recording under way the command carries session id 9 instead of null.
             ASSERT_TRUE(t.ptt.hud.get().template_);
             EXPECT_EQ(t.ptt.hud.get().template_->id, "r1");
             EXPECT_EQ(t.fake.settings().dictation.lastTemplateId, "r1");
         }},
        {"template without a value", Dictation::Idle, "setTemplate", std::nullopt, {}, {}, {}},
        {"preview while listening", Dictation::Listening, "micPreview", "true", {json{{"type", "micPreview"}, {"on", false}}}, {}, {}},
        {"preview while idle", Dictation::Idle, "micPreview", "true", {json{{"type", "micPreview"}, {"on", true}}}, {}, {}},
        {"preview other text", Dictation::Idle, "micPreview", "TRUE", {json{{"type", "micPreview"}, {"on", false}}}, {}, {}},
        {"microphone while idle", Dictation::Idle, "setMicrophone", "m2", {json{{"type", "setMicrophone"}, {"microphone", "m2"}}}, {},
         [](BarHarness& t) {
             // The engine gets the id m2, while the label "USB" is looked up in the card's
             // microphone list and kept separately. The card and its visit part must both show the
             // same choice.
             EXPECT_EQ(t.ptt.chosen_mic_label.get(), "USB");
             EXPECT_EQ(t.ptt.hud.get().microphone, "m2");
             EXPECT_EQ(t.ptt.hud.get().visit.microphone, "m2");
         }},
        {"default microphone", Dictation::Paused, "setMicrophone", "", {json{{"type", "setMicrophone"}, {"microphone", nullptr}}}, {},
         [](BarHarness& t) { EXPECT_FALSE(t.ptt.chosen_mic_label.get()); }},
        {"microphone while listening", Dictation::Listening, "setMicrophone", "m2", {}, {}, [](BarHarness& t) {
             // Put on the same action as the idle row, this shows that a running recording blocks
             // the switch: no command goes out and the card's choice stays empty.
             EXPECT_FALSE(t.ptt.hud.get().microphone);
         }},
        {"mic check", Dictation::Idle, "micCheck", std::nullopt, {json{{"type", "micCheck"}}}, {}, {}},
        {"new report", Dictation::Idle, "newReport", std::nullopt, {json{{"type", "newReport"}}}, {}, [](BarHarness& t) {
             // A new report forgets the last visit and with it the way to open it, and the shared
             // status line tells the user so.
             EXPECT_FALSE(t.ptt.last_report_visit.get());
             EXPECT_FALSE(t.ptt.hud.get().canOpen);
             EXPECT_EQ(t.fake.shared().status.get(), "Next dictation starts a new report");
         }},
        {"pause while listening", Dictation::Listening, "pause", std::nullopt, {json{{"type", "pause"}, {"id", 9}}}, {},
         [](BarHarness& t) {
             // One copy is taken so that both flags come from the same reading. Pausing also
             // latches a session that put() left unlatched.
             const KeySession s = t.ptt.key_session.get();
             EXPECT_TRUE(s.latched && s.paused);
         }},
        {"pause while paused resumes", Dictation::Paused, "pause", std::nullopt, {json{{"type", "resume"}, {"id", 9}}}, {},
         [](BarHarness& t) { EXPECT_FALSE(t.ptt.key_session.get().paused); }},
        {"pause while writing", Dictation::Writing, "pause", std::nullopt, {}, {}, {}},
        {"finish while listening", Dictation::Listening, "finish", std::nullopt, {}, {}, [](BarHarness& t) {
             // The session is already Writing when the action returns. The stop command that goes
             // with it is checked in the loop below, not through the row's empty list.
             EXPECT_EQ(t.ptt.key_session.get().status, KeySessionStatus::Writing);
         }},
        {"minimize", Dictation::Idle, "minimize", std::nullopt, {}, {}, [](BarHarness& t) {
             // The flag has to reach three places: the settings in memory, the card and the
             // settings file. The file is checked to exist before it is parsed.
             EXPECT_TRUE(t.fake.settings().dictation.barMinimized);
             EXPECT_TRUE(t.ptt.hud.get().minimized);
             ASSERT_TRUE(t.fake.settings_file());
             EXPECT_TRUE(json::parse(*t.fake.settings_file())["dictation"]["barMinimized"].get<bool>());
         }},
        {"restore while not minimized", Dictation::Idle, "restore", std::nullopt, {}, {}, [](BarHarness& t) {
             EXPECT_FALSE(t.fake.settings_file()) << "an unchanged value is not applied";
             EXPECT_FALSE(t.ptt.hud.get().minimized);
         }},
        {"drag", Dictation::Idle, "drag", std::nullopt, {}, {}, [](BarHarness& t) {
             // Tracking of moves is switched on at once, before the posted drag runs, so it is
             // already in force when the window starts to move.
             EXPECT_TRUE(t.ptt.tracking_moves.load());
             EXPECT_TRUE(t.window_calls().empty()) << "the drag is posted, not run inside the action";
             t.fake.fw.run_posted();
             EXPECT_EQ(t.window_calls(), std::vector<std::string>{"ptt-hud:drag"});
         }},
        {"menu size", Dictation::Idle, "menu", "1000,30,10", {}, {}, [](BarHarness& t) {
             // The value reads bar height, pill height, width. Here 1000 is cut to 480, while 30
             // and 10 are raised to 56 and 48.
             EXPECT_EQ(t.ptt.bar_height.get(), 480);
             EXPECT_EQ(t.ptt.pill_height.get(), 56);
             EXPECT_EQ(t.ptt.bar_width.get(), 48);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh harness keeps settings, log lines and window calls of one row from leaking into
        // the next.
        BarHarness t;
        t.setup();
        t.put(row.face);
        (void)t.commands();
        // Together with the dropped commands above, this leaves nothing from the preparation, so
        // what is read after act() belongs to the row's action.
        t.fake.forget_lines();
        t.act(row.action, row.value);
        std::vector<json> sent = t.commands();
        if (row.action != "micPreview")
            std::erase_if(sent, [](const json& c) { return c.at("type") == "micPreview"; });
        // Finishing is checked by the first command's type and id alone. The row's own list is not
        // consulted, so further commands or fields do not fail it.
        if (row.action == "finish") {
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(sent.front()["type"], "stop");
            EXPECT_EQ(sent.front()["id"], 9);
        } else {
            EXPECT_EQ(sent, row.sent);
        }
        std::vector<std::string> lines = t.fake.lines();
        if (row.action == "setKind" || row.action == "setStyle" || row.action == "frobnicate" || row.action == "micPreview") {
            EXPECT_EQ(lines, row.lines);
        }
        // Calling an empty std::function throws, and several rows have no check.
        if (row.check) row.check(t);
        // Puts back the fixture's sleeper, which this row's harness copied when it was
        // constructed. Without it the hook would keep pointing at t after the loop body ends.
        t.teardown();
    }
}

TEST_F(BarActions, CancelWhileListeningAsksAndKeepRestoresTheCard) {
    put(Dictation::Listening);
    // A copy taken before the question replaces the card, to be compared field by field once the
    // dictation is kept.
    const HudState before = ptt.hud.get();
    act("cancel");
    EXPECT_EQ(ptt.hud.get().phase, "confirm-discard");
    EXPECT_EQ(ptt.hud.get().title, "Discard this dictation?");
    EXPECT_EQ(ptt.key_session.get().status, KeySessionStatus::Recording) << "nothing is dropped before the answer";
    act("dictationKeep");
    const HudState after = ptt.hud.get();
    EXPECT_EQ(after.phase, before.phase);
    EXPECT_EQ(after.title, before.title);
    EXPECT_EQ(after.actions, before.actions);
    // The card is held in saved_hud while the question is up and must be given up on keep, or a
    // later keep could bring back an old card.
    EXPECT_FALSE(ptt.saved_hud.get());

    // A keep that comes after the question went away shows nothing.
    act("cancel");
    // Changes the phase behind the question's back, as a dictation that moves on by itself would.
    // The lock lasts for this one statement, so the action below can take it again.
    ptt.hud.lock()->phase = "writing";
    act("dictationKeep");
    EXPECT_EQ(ptt.hud.get().phase, "writing");

    // Confirmed, the dictation is dropped and the engine told.
    put(Dictation::Listening);
    // The second action that leads to the discard question. Its commands are thrown away below, so
    // that sent holds what the confirmation alone caused.
    act("discardRecording");
    (void)commands();
    act("dictationDiscardConfirm");
    EXPECT_EQ(ptt.key_session.get().status, KeySessionStatus::Idle);
    EXPECT_FALSE(ptt.saved_hud.get());
    const auto sent = commands();
    // Looks for the cancel of session 9 anywhere in the list, since other commands may go out with
    // it and their order is not part of the check.
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [](const json& c) { return c["type"] == "cancel" && c["id"] == 9; }));
}

TEST_F(BarActions, MainIsIgnoredWhenTheKeyServesVisitsOrTheAccountHasNoDictation) {
    // Changes a copy and stores it whole, since get() is used here to read a value and set() to
    // replace it.
    AccountInfo off = ptt.account.get();
    off.enabled = false;
    ptt.account.set(off);
    act("main");
    EXPECT_EQ(ptt.key_session.get().status, KeySessionStatus::Idle);

    // Differs from the refused account in enabled alone, so that flag must be what decides between
    // the two results.
    AccountInfo on = off;
    on.enabled = true;
    ptt.account.set(on);
    act("main");
    EXPECT_EQ(ptt.key_session.get().status, KeySessionStatus::Recording) << "a tap on the button starts";
    // Latched means that the recording goes on after the tap, without anything being held down.
    EXPECT_TRUE(ptt.key_session.get().latched);
}

// The box hotkey with an idle visible bar hides it; pressed again it opens the box, the bar
// takes the keyboard, and choosing a template gives it back to the EMR.
TEST_F(BarActions, TheBoxHotkeyHidesTheIdleBarThenTakesAndGivesBackTheKeyboard) {
    // No box is open and the idle bar is visible, which is the case where the hotkey hides instead
    // of opening.
    put(Dictation::Idle);
    toggle_dictation_bar(app);
    EXPECT_FALSE(ptt.hud.get().visible);
    EXPECT_TRUE(ptt.bar_hidden_by_user.load());
    EXPECT_TRUE(sleeps.empty()) << "the bar never had the keyboard";

    fake.fw.events();
    toggle_dictation_bar(app);
    const HudState box = ptt.hud.get();
    EXPECT_TRUE(box.visible);
    EXPECT_EQ(box.phase, "pick");
    EXPECT_EQ(box.title, "Choose a template");
    EXPECT_FALSE(ptt.bar_hidden_by_user.load());
    EXPECT_TRUE(ptt.box_open.load());
    // Records whose keyboard it was: foreign is true and the pid is 777, because the EMR was in
    // front when the box opened. Giving the keyboard back depends on this.
    EXPECT_EQ(ptt.box_previous_app.get(), (FrontProcess{true, emr_pid}));
    EXPECT_EQ(fake.desk.wins.foreground, bar_window);
    EXPECT_EQ(fake.events_to("ptt-hud").back(), "ptt-picker true");

    // Choosing a template closes the box as well, and closing it is what returns the foreground to
    // the EMR.
    act("setTemplate", "r1");
    EXPECT_FALSE(ptt.box_open.load());
    EXPECT_EQ(fake.desk.wins.foreground, emr_window) << "the keyboard goes back where it came from";
    const std::vector<std::string> calls = window_calls();
    // Guards the iterator arithmetic below, as end() - 2 is undefined on a shorter list.
    ASSERT_GE(calls.size(), 2u);
    // The bar may take focus just while the box is open, so focusable must be followed by
    // unfocusable. Earlier window calls are left out of the comparison.
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
              (std::vector<std::string>{"ptt-hud:focusable", "ptt-hud:unfocusable"}));
    EXPECT_TRUE(sleeps.empty()) << "setTemplate does not wait";
    // The remembered process is cleared after use, so a later release cannot hand the keyboard to
    // it a second time.
    EXPECT_FALSE(ptt.box_previous_app.get().foreign);
}

TEST_F(BarActions, TheGiveBackWaitsOnlyWhenAskedWhenTheBarHadTheKeyboardAndOursIsInFront) {
    // A wait needs all three conditions. The first row meets them, and each later row takes one
    // away and must not sleep.
    struct Row {
        const char* name;
        bool wait;
        bool opened;
        bool emr_takes_it;  // the window manager refuses to give the EMR its focus back
        bool slept;
    } rows[] = {
        {"asked, had it, ours in front", true, true, true, true},
        {"not asked", false, true, true, false},
        {"never had it", true, false, true, false},
        {"the EMR is in front again", true, true, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // All rows share one harness here, unlike the action table, so the recorded waits, the
        // foreground and the activation switch are reset by hand for each.
        sleeps.clear();
        put(Dictation::Idle);
        fake.desk.wins.foreground = emr_window;
        // Switched on again because the previous row may have turned it off, and opening the box
        // has to bring the bar to the front.
        fake.desk.wins.activation_obeyed = true;
        if (row.opened) open_dictation_box(app);
        // True in the row makes the desk ignore activation, so the bar is still in front after the
        // release and the wait is due. When activation is obeyed, the EMR comes forward at once
        // and there is nothing to wait for.
        fake.desk.wins.activation_obeyed = !row.emr_takes_it;
        const BarFocusRelease released = release_bar_focus(app, row.wait);
        EXPECT_EQ(released.had, row.opened);
        // If the box was never opened, there is no process to return to and the pid is 0.
        EXPECT_EQ(released.pid, row.opened ? emr_pid : 0u);
        EXPECT_EQ(sleeps, row.slept ? std::vector<std::chrono::milliseconds>{120ms} : std::vector<std::chrono::milliseconds>{});
        // In case the release left something behind, the remembered process is emptied so that the
        // "never had it" row really starts without one.
        ptt.box_previous_app.set({});
    }
}

TEST_F(BarActions, OpeningThePickerDuringADictationKeepsItsCard) {
    // With a dictation under way the hotkey does not hide the visible bar but opens the box, and
    // the phase stays "listening" where the idle case showed "pick".
    put(Dictation::Listening);
    ptt.account.set(ptt.account.get());
    toggle_dictation_bar(app);
    EXPECT_EQ(ptt.hud.get().phase, "listening");
    EXPECT_TRUE(ptt.box_open.load());
    EXPECT_EQ(fake.desk.wins.foreground, bar_window);
    toggle_dictation_bar(app);  // the box is open: it closes
    EXPECT_FALSE(ptt.box_open.load());
    EXPECT_EQ(fake.desk.wins.foreground, emr_window);
    EXPECT_EQ(ptt.hud.get().phase, "listening");
}

TEST_F(BarActions, HidingTheBarGivesTheKeyboardBackOnAWorker) {
    put(Dictation::Idle);
    open_dictation_box(app);
    act("hideBar");
    // Hiding is split in two: the flag is set inside the action, while closing the box and
    // returning the keyboard are left to the worker.
    EXPECT_TRUE(ptt.bar_hidden_by_user.load());
    EXPECT_TRUE(ptt.box_open.load()) << "nothing waits on the main thread";
    // Moves the clock by nothing and simply lets the work that is already due run.
    fake.advance(0ms);
    EXPECT_FALSE(ptt.box_open.load());
    EXPECT_FALSE(ptt.hud.get().visible);
    EXPECT_EQ(fake.desk.wins.foreground, emr_window);
    // Although a worker does the release, each window call it leads to must still have been made
    // on the main thread.
    for (const auto& call : fake.fw.window_calls()) EXPECT_TRUE(call.on_main) << call.call;
}

TEST(BarSize, OnlyFinitePlainDecimalsCount) {
    // Each field is judged by itself: "abc,1,2" falls back to the height 76 yet keeps 1 and 2, and
    // "90.5,,300" has no pill height but keeps the width. Spaces, a sign and a leading point are
    // accepted. Hex, exponents, nan, inf and a lone point are not.
    const struct {
        std::optional<std::string> text;
        BarSize size;
    } rows[] = {
        {std::nullopt, {76, std::nullopt, std::nullopt}},
        {"", {76, std::nullopt, std::nullopt}},
        {"90", {90, std::nullopt, std::nullopt}},
        {"abc,1,2", {76, 1, 2}},
        {"1000,30,10", {1000, 30, 10}},
        {"nan,inf,1e999", {76, std::nullopt, std::nullopt}},
        {"0x40,-nan,1e3", {76, std::nullopt, std::nullopt}},
        {" 90 , 60 ", {90, 60, std::nullopt}},
        {"90.5,,300", {90.5, std::nullopt, 300}},
        {"-5,.5,+7", {-5, 0.5, 7}},
        {"9..0,1.2.3,.", {76, std::nullopt, std::nullopt}},
    };
    for (const auto& row : rows) EXPECT_EQ(parse_bar_size(row.text), row.size) << row.text.value_or("(none)");
}

TEST_F(BarActions, ResizeClampsAndAnchorsWhereTheWindowStands) {
    resize_bar(app, {1000, 30, 10});
    EXPECT_EQ(ptt.bar_height.get(), 480);
    EXPECT_EQ(ptt.pill_height.get(), 56);
    EXPECT_EQ(ptt.bar_width.get(), 48);
    // The first resize takes the anchor from the window's frame, 1000 + 784 and 900 + 76, not from
    // the sizes just requested.
    EXPECT_EQ(ptt.bar_anchor.get(), (BarAnchor{1784, 976}));
    ASSERT_FALSE(fake.fw.rects_set.empty()) << "the geometry is applied";

    // A height of 10 is raised to 56. The missing pill height and width keep the values of the
    // call before.
    resize_bar(app, {10, std::nullopt, std::nullopt});
    EXPECT_EQ(ptt.bar_height.get(), 56);
    EXPECT_EQ(ptt.pill_height.get(), 56) << "no pill height keeps the last";
    EXPECT_EQ(ptt.bar_width.get(), 48);
    EXPECT_EQ(ptt.bar_anchor.get(), (BarAnchor{1784, 976})) << "a set anchor stays";

    // The height and the pill height lie within their ranges here, while the width of 2000 is cut
    // to 1200.
    resize_bar(app, {200, 120, 2000});
    EXPECT_EQ(ptt.pill_height.get(), 120);
    EXPECT_EQ(ptt.bar_width.get(), 1200);
}

TEST_F(BarActions, AFailedDragIsLoggedOnce) {
    fake.fw.drag_error = "no pointer";
    // Both drags are posted before either runs, and both fail with the same error in run_posted(),
    // yet one line is expected.
    act("drag");
    act("drag");
    fake.fw.run_posted();
    EXPECT_EQ(fake.lines_starting("dictation bar: drag"), std::vector<std::string>{"dictation bar: drag did not start: no pointer"});
}

// Adds the delayed check of which window is in front. The 250 ms advance is the calm time after
// which a check that has been started runs.
struct Following : BarActions {
    void follow() {
        follow_main_window_start(app);
        fake.advance(250ms);
    }
};

TEST_F(Following, MainInFrontHidesTheReadyBarAndGivesItBackAfter) {
    put(Dictation::Idle);
    fake.desk.wins.foreground = main_window;
    follow();
    EXPECT_FALSE(ptt.hud.get().visible);
    EXPECT_TRUE(ptt.main_in_front.load());
    EXPECT_EQ(fake.lines_starting("dictation bar: TAVO"), std::vector<std::string>{"dictation bar: TAVO window in front"});

    // Clears the first message so that the second comparison sees just the line logged on the way
    // back.
    fake.forget_lines();
    fake.desk.wins.foreground = emr_window;
    follow();
    EXPECT_TRUE(ptt.hud.get().visible);
    EXPECT_EQ(ptt.hud.get().phase, "ready");
    EXPECT_EQ(fake.lines_starting("dictation bar: TAVO"), std::vector<std::string>{"dictation bar: TAVO window not in front"});
}

TEST_F(Following, AResultCardStaysAndARecordingBarOnlyStaysAbove) {
    put(Dictation::Idle);
    // A finished result differs from the ready bar: it stays visible even with the main window in
    // front.
    ptt.hud.lock()->phase = "done";
    fake.desk.wins.foreground = main_window;
    follow();
    EXPECT_TRUE(ptt.hud.get().visible);

    // The foreground is still the main window, so this round repeats the check with a recording in
    // place of a result.
    put(Dictation::Listening);
    follow();
    EXPECT_TRUE(ptt.hud.get().visible);
    EXPECT_EQ(ptt.hud.get().phase, "listening");
    // The whole list is compared, so the bar was kept above once and was not otherwise touched.
    EXPECT_EQ(window_calls(), std::vector<std::string>{"ptt-hud:above"});

    // A minimized main window is not in front.
    fake.desk.wins.windows.back().attributes.minimised = true;
    put(Dictation::Idle);
    follow();
    EXPECT_FALSE(ptt.main_in_front.load());
}

TEST_F(Following, ANewerChangeStopsTheEarlierCheck) {
    put(Dictation::Idle);
    fake.desk.wins.foreground = main_window;
    // Its check would be due at 250 ms, but the second start at 100 ms replaces it. By 350 ms both
    // would have run, and a single line shows that the first gave up.
    follow_main_window_start(app);
    fake.advance(100ms);
    follow_main_window_start(app);
    fake.advance(250ms);
    EXPECT_EQ(fake.lines_starting("dictation bar: TAVO").size(), 1u);
}

}  // namespace
}  // namespace tavo
