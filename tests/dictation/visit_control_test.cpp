// Visit recording against the fakes: the bar's visit actions and the visit toggle as one table
// of action by status, the bar mode switch by dictation state, the engine's visit events with
// stale ids, the notes by values to verify and Send to EMR, the no-engine watchdog, the bad
// values of the bar, and a seeded interleaving from three threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "dictation/bar_actions.h"
#include "dictation/engine_events.h"
#include "dictation/ptt_state.h"
#include "dictation/visit_actions.h"
#include "dictation/visit_errors.h"
#include "dictation/visit_key.h"
#include "dictation/visit_state.h"
#include "emr/emr_state.h"
#include "fakes/fake_app.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace tavo {
namespace {

// Process id of the foreground window that SetUp() adds. Tests compare against it to prove that a
// visit remembered the window it was started over.
constexpr std::uint32_t emr_pid = 777;

// A visit's status as the table names it; "paused" is recording and paused.
enum class Face { Idle, Starting, Recording, Paused, Saving, Processing };

// There is no default case, so a compiler that warns about unhandled enumerators will point here
// when a Face is added. The return after the switch covers values outside the enum.
const char* face_name(Face face) {
    switch (face) {
        case Face::Idle: return "idle";
        case Face::Starting: return "starting";
        case Face::Recording: return "recording";
        case Face::Paused: return "paused";
        case Face::Saving: return "saving";
        case Face::Processing: return "processing";
    }
    return "";
}

// The members initialise in declaration order, and app, ptt and visits are references taken out of
// fake. It must therefore stay declared before them.
struct Visits : ::testing::Test {
    explicit Visits(Settings settings = {}) : fake(std::move(settings)) {}
    fakes::FakeApp fake;
    App& app = fake.app;
    PttState& ptt = fake.ptt();
    VisitState& visits = state<VisitState>(fake.app);

    // EmrState has to be managed before a test asks for state<EmrState>(app). Window 1 belongs to
    // emr_pid and is in front, so a visit started in a test has a window to take as its note
    // target.
    void SetUp() override {
        fake.fw.states().manage(std::make_unique<EmrState>());
        fake.add_window("main");
        fake.use_one_screen();
        fake.desk.wins.add(1, fakes::plain_window(emr_pid, "EMR"));
        fake.desk.wins.foreground = 1;
    }

    // Engine events go straight into the handler on the calling thread, so a test can check the
    // record on the next line without pumping the queue.
    void play(const json& event) { handle_ptt_event_message(app, event); }
    void act(const std::string& action, std::optional<std::string> value = std::nullopt) {
        hud_action_dispatch(app, action, value);
    }

    // The commands handed to the engine since the last call.
    std::vector<json> commands() {
        // Reading consumes: a second call right away returns an empty list. Tests therefore take
        // the result into a variable when they need several looks at it.
        std::vector<json> out;
        const auto evals = fake.fw.evals();
        const std::string head = "window.__tavoPtt&&window.__tavoPtt.command(";
        for (std::size_t i = seen_evals_; i < evals.size(); ++i) {
            const std::string& s = evals[i].script;
            // A command script is the head, one JSON value and a closing parenthesis. Cutting off
            // the head and the last character leaves the JSON, so a script ending in
            // {"type":"visitStop"}) yields {"type":"visitStop"}. Scripts with another head are
            // skipped.
            if (s.starts_with(head)) out.push_back(json::parse(s.substr(head.size(), s.size() - head.size() - 1)));
        }
        // The mark moves past the skipped scripts too, so they are not looked at again.
        seen_evals_ = evals.size();
        return out;
    }
    // Also consumes the commands. The micPreview ones are dropped, so the expected lists in the
    // tables hold just the commands that act on a visit.
    std::vector<std::string> command_types() {
        std::vector<std::string> out;
        for (const json& c : commands()) {
            const std::string type = c.at("type").get<std::string>();
            if (type != "micPreview") out.push_back(type);
        }
        return out;
    }
    HudState view() { return ptt.hud.get(); }
    VisitRecording recording() { return visits.recording.get(); }

    // Writes the record directly, without going through a start, so each table row begins from the
    // same known state. With the default id 5 the next id is 6, which is what a new visit in that
    // row must get. Commands still unread are thrown away at the end, so the row sees just its
    // own.
    void put(Face face, std::uint64_t id = 5) {
        VisitRecording r;
        r.id = id;
        r.next_id = id + 1;
        // A non-zero clock lets a test notice whether a new visit really begins again at 0.
        r.elapsed_ms = 1000;
        switch (face) {
            case Face::Idle: break;
            case Face::Starting: r.status = VisitStatus::Starting; r.elapsed_ms = 0; break;
            // What matters is that running_since holds a value: that marks a ticking clock. Paused
            // leaves it empty and sets the flag instead.
            case Face::Recording: r.status = VisitStatus::Recording; r.running_since = 1; break;
            case Face::Paused: r.status = VisitStatus::Recording; r.paused = true; break;
            case Face::Saving: r.status = VisitStatus::Saving; break;
            case Face::Processing: r.status = VisitStatus::Processing; break;
        }
        visits.recording.set(r);
        // A phase of the test's own making. If it is still there after an action, no card replaced
        // it.
        ptt.hud.lock()->phase = "untouched";
        (void)commands();
    }

    // A visit through the engine up to its note: start, recording, stop, writing.
    std::uint64_t run_to_writing(const std::string& visit_id = "v-1") {
        // The start gives out the id, so it can be read only afterwards, and the engine events
        // that follow must carry that same id to move the visit. The visit ends up Processing.
        act("visitStart");
        const std::uint64_t id = recording().id;
        play({{"type", "visitState"}, {"id", id}, {"phase", "recording"}});
        act("visitStop");
        play({{"type", "visitState"}, {"id", id}, {"phase", "uploading"}});
        play({{"type", "visitState"}, {"id", id}, {"phase", "writing"}, {"visitId", visit_id}});
        (void)commands();
        return id;
    }

    // Back to an idle visit and a hidden, empty bar, keeping the ids already given out.
    void finish_for_next() {
        // Starts from a copy of the current record, so id and next_id survive and the next visit
        // gets a fresh id. A default record would hand out ids again that late events may still
        // name.
        VisitRecording r = recording();
        r.status = VisitStatus::Idle;
        r.running_since.reset();
        r.paused = false;
        visits.recording.set(r);
        ptt.hud.set(HudState{});
        (void)commands();
    }

    // Runs the fake main thread's queue until `done` holds (or about a second passed).
    template <typename Done>
    void pump_until(Done done) {
        // 400 rounds of at least 2 ms each give the work 0.8 s or more. Running out of rounds is
        // not reported here, so the caller has to check the outcome itself.
        for (int i = 0; i < 400 && !done(); ++i) {
            fake.fw.run_posted();
            std::this_thread::sleep_for(2ms);
        }
        // One more run takes what was posted between the last round and the moment the condition
        // became true.
        fake.fw.run_posted();
    }

    // Index of the first script that commands() has not looked at yet.
    std::size_t seen_evals_ = 0;
};

// Each row puts the record into one status, performs one action and checks the commands sent, the
// card shown and the status after it. Rows do not depend on each other because put() resets the
// record, the phase and the unread commands.
TEST_F(Visits, BarActionsAndTheKeyByStatus) {
    struct Case {
        const char* action;
        Face face;
        std::vector<std::string> sent;
        const char* card;  // the phase after; "untouched" when no card came
        VisitStatus after;
    };
    using S = VisitStatus;
    // A processing visit does not block a new one: both the start and the key go on to Starting. A
    // saving visit does block it and answers with the saving card. The key differs from visitStart
    // while recording or paused, where it stops the visit.
    const std::vector<Case> cases = {
        {"visitStart", Face::Idle, {"visitStart"}, "starting", S::Starting},
        {"visitStart", Face::Starting, {}, "untouched", S::Starting},
        {"visitStart", Face::Recording, {}, "untouched", S::Recording},
        {"visitStart", Face::Paused, {}, "untouched", S::Recording},
        {"visitStart", Face::Saving, {}, "saving", S::Saving},
        {"visitStart", Face::Processing, {"visitStart"}, "starting", S::Starting},
        {"key", Face::Idle, {"visitStart"}, "starting", S::Starting},
        {"key", Face::Starting, {}, "untouched", S::Starting},
        {"key", Face::Recording, {"visitStop"}, "saving", S::Saving},
        {"key", Face::Paused, {"visitStop"}, "saving", S::Saving},
        {"key", Face::Saving, {}, "saving", S::Saving},
        {"key", Face::Processing, {"visitStart"}, "starting", S::Starting},
        {"visitStop", Face::Idle, {}, "untouched", S::Idle},
        {"visitStop", Face::Starting, {}, "untouched", S::Starting},
        {"visitStop", Face::Recording, {"visitStop"}, "saving", S::Saving},
        {"visitStop", Face::Paused, {"visitStop"}, "saving", S::Saving},
        {"visitStop", Face::Saving, {}, "untouched", S::Saving},
        {"visitStop", Face::Processing, {}, "untouched", S::Processing},
        {"visitPause", Face::Starting, {"visitPause"}, "untouched", S::Starting},
        {"visitPause", Face::Recording, {"visitPause"}, "untouched", S::Recording},
        {"visitPause", Face::Saving, {}, "untouched", S::Saving},
        {"visitResume", Face::Paused, {"visitResume"}, "untouched", S::Recording},
        {"visitResume", Face::Idle, {}, "untouched", S::Idle},
        {"visitDiscard", Face::Recording, {}, "confirm-discard", S::Recording},
        {"visitDiscard", Face::Starting, {}, "confirm-discard", S::Starting},
        {"visitDiscard", Face::Saving, {}, "untouched", S::Saving},
        {"visitDiscardConfirm", Face::Recording, {"visitDiscard"}, "", S::Idle},
        {"visitDiscardConfirm", Face::Starting, {"visitDiscard"}, "", S::Idle},
        {"visitDiscardConfirm", Face::Saving, {}, "", S::Saving},
        {"visitDiscardConfirm", Face::Processing, {}, "", S::Processing},
        {"visitKeep", Face::Recording, {}, "recording", S::Recording},
        {"visitKeep", Face::Paused, {}, "paused", S::Recording},
        {"visitKeep", Face::Starting, {}, "untouched", S::Starting},
        {"visitClose", Face::Saving, {}, "untouched", S::Saving},
        {"visitClose", Face::Processing, {}, "", S::Processing},
        {"visitAudio", Face::Recording, {}, "untouched", S::Recording},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " while " + face_name(c.face));
        put(c.face);
        if (std::string(c.action) == "key") {
            VisitKeyAction step;
            // The lock lives in a temporary that ends with this statement, so this thread no
            // longer holds the record when visit_key_toggle() runs. The record may change between
            // the two calls, which the three-thread test makes use of.
            step = visit_key_step(*visits.recording.lock());
            visit_key_toggle(app, step);
        } else {
            // Among these rows visitAudio is the one that needs a value; the others are sent
            // without one.
            act(c.action, std::string(c.action) == "visitAudio" ? std::optional<std::string>("phone") : std::nullopt);
        }
        // The whole list is compared, so an extra command fails the row just as a missing one
        // does.
        EXPECT_EQ(command_types(), c.sent);
        const HudState after = view();
        // The refreshed bar (hidden without a dictation account) clears the phase only by hiding.
        if (std::string(c.card).empty()) {
            EXPECT_FALSE(after.visible);
        } else {
            EXPECT_EQ(after.phase, c.card);
        }
        // The saving card comes up both after a stop and when a start or the key arrives while the
        // last visit is still saving. This title belongs to the second case.
        if (std::string(c.card) == "saving" && c.face == Face::Saving) {
            EXPECT_EQ(after.title, "Saving the last recording…");
        }
        EXPECT_EQ(recording().status, c.after);
        // Rows that were already Starting keep id 5. The others must have begun a new visit: put()
        // left id 5 with next id 6 and a clock of 1000 ms, so the new record has to show 6 and 0.
        if (c.after == S::Starting && c.face != Face::Starting) {
            EXPECT_EQ(recording().id, 6u) << "a new visit takes the next id";
            EXPECT_EQ(recording().elapsed_ms, 0u);
        }
        // A confirmed discard must also stop the clock, or the idle record would go on counting.
        if (c.face == Face::Recording && c.after == S::Idle) {
            EXPECT_FALSE(recording().running_since);
        }
    }
}

// The return value tells whether the action belongs to the visit side, not whether it did
// anything: setBar without a value still returns true. An action added to the visit side has to
// return true as well.
TEST_F(Visits, OtherActionsAreLeftToTheDictationSide) {
    for (const char* action : {"guide", "dictationStart", "openTavo", ""})
        EXPECT_FALSE(visit_bar_action(app, action, std::nullopt)) << action;
    for (const char* action : {"setBar", "visitConsent", "visitTemplate", "visitMicrophone", "visitNoteLanguage",
                               "visitAudioAllow", "pasteNote", "insertEmr", "reviewVisit"})
        EXPECT_TRUE(visit_bar_action(app, action, std::nullopt)) << action;
}

// The audio choice decides two things. In person gives a Physical examination, phone and virtual
// give a Virtual one, and system is true for virtual alone. With no template chosen, the name SOAP
// Template is sent and the saving card has no detail.
TEST_F(Visits, TheStartAndStopCommandsCarryTheBarsChoices) {
    struct Case {
        const char* audio;
        std::optional<std::string> tpl;
        const char* examination;
        const char* sent_template;
        const char* saving_detail;
    };
    const std::vector<Case> cases = {
        {"inPerson", "soap", "Physical", "soap", "SOAP note"},
        {"phone", "soap", "Virtual", "soap", "SOAP note"},
        {"virtual", std::nullopt, "Virtual", "SOAP Template", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.audio);
        put(Face::Idle);
        {
            // The braces end the lock here, so this thread does not hold the bar while the actions
            // below run.
            auto hud = ptt.hud.lock();
            // The id and the name go different ways: the stop command carries "soap", while the
            // saving card shows "SOAP note".
            hud->visit.templates = {{"soap", "SOAP note", "Notes"}};
            hud->visit.template_ = c.tpl;
            hud->visit.microphone = "mic-2";
        }
        act("visitAudio", std::string(c.audio));
        // The bar's values are strings, yet the stop command below must carry a JSON true.
        act("visitConsent", std::string("true"));
        act("visitStart");
        const std::vector<json> start = commands();
        // One command in total also proves that choosing the audio and ticking the consent sent
        // nothing by themselves; both are held until the visit needs them. It has to be an ASSERT
        // because start[0] is read next.
        ASSERT_EQ(start.size(), 1u);
        EXPECT_EQ(start[0]["microphone"], "mic-2");
        EXPECT_EQ(start[0]["audio"], c.audio);
        EXPECT_EQ(start[0]["system"], std::string(c.audio) == "virtual");
        // This key appears when a running dictation is carried into the visit, which the bar
        // switch test covers.
        EXPECT_FALSE(start[0].contains("carryFrom"));
        const std::uint64_t id = recording().id;
        play({{"type", "visitState"}, {"id", id}, {"phase", "recording"}});
        act("visitStop");
        std::vector<json> stop;
        // Picks out the stop by type, so other commands sent since the start do not matter here.
        for (const json& c2 : commands())
            if (c2["type"] == "visitStop") stop.push_back(c2);
        ASSERT_EQ(stop.size(), 1u);
        EXPECT_EQ(stop[0]["examination"], c.examination);
        EXPECT_EQ(stop[0]["template"], c.sent_template);
        EXPECT_EQ(stop[0]["consent"], true);
        EXPECT_EQ(view().detail, c.saving_detail);
        EXPECT_FALSE(view().visit.consented) << "every visit starts unticked";
        // The extra parentheses are needed: the preprocessor splits macro arguments at commas
        // inside braces.
        EXPECT_EQ(visits.note_target.get(), (NoteTarget{true, emr_pid}));
        finish_for_next();
    }
}

TEST_F(Visits, AStartWithoutTheMainWindowEndsAtOnce) {
    // With the script call failing, the start command has no way to the engine. The visit must be
    // Idle again within the same call, without waiting for the watchdog, so no time is advanced
    // here.
    fake.fw.eval_error = "no main window";
    act("visitStart");
    EXPECT_EQ(recording().status, VisitStatus::Idle);
    EXPECT_EQ(view().title, "Sign in to TAVO first");
    EXPECT_EQ(view().actions, std::vector<std::string>{"openTavo"});
}

// The limit is tested from both sides: at 5.9 s the visit is still Starting and at 6.1 s it has
// been given up.
TEST_F(Visits, TheWatchdogGivesUpOnlyOnASilentEngine) {
    act("visitStart");
    const std::uint64_t first = recording().id;
    fake.advance(5900ms);
    EXPECT_EQ(recording().status, VisitStatus::Starting);
    fake.advance(200ms);
    EXPECT_EQ(recording().status, VisitStatus::Idle);
    EXPECT_EQ(view().title, "Sign in to TAVO first");
    EXPECT_EQ(view().detail, "Open TAVO, sign in, then start the visit again.");

    // The engine spoke: the visit waits for it however long it starts.
    act("visitStart");
    // This event carries no id. Any sign of life is meant to count, so it is enough to keep the
    // second visit Starting past the limit.
    play({{"type", "visitSetup"}});
    fake.advance(7s);
    EXPECT_EQ(recording().status, VisitStatus::Starting);
    // A visit the watchdog gave up does not return its id, so a late event can still be told from
    // the new visit's events.
    EXPECT_GT(recording().id, first);

    // A newer visit is not touched by the older start's watchdog.
    act("visitDiscardConfirm");
    // A start is ignored while a visit is Starting, so the discard above has to come first for
    // this one to take a new id.
    act("visitStart");
    const std::uint64_t third = recording().id;
    play({{"type", "visitState"}, {"id", third}, {"phase", "recording"}});
    fake.advance(7s);
    EXPECT_EQ(recording().status, VisitStatus::Recording);
}

// Follows one visit through recording, pause, resume, stop, waiting and writing. Each step checks
// the record and the bar separately, since an event may change one without the other.
TEST_F(Visits, EngineStatesMoveOnlyTheirOwnVisit) {
    act("visitStart");
    const std::uint64_t id = recording().id;
    play({{"type", "visitState"}, {"id", id}, {"phase", "recording"}, {"carriedMs", 42000}});
    VisitRecording r = recording();
    EXPECT_EQ(r.status, VisitStatus::Recording);
    ASSERT_TRUE(r.running_since);
    EXPECT_EQ(r.elapsed_ms, 42000u) << "the carried dictation puts the clock 42 s ahead";
    EXPECT_EQ(view().visit.elapsedMs, 42000u);
    EXPECT_EQ(view().title, "Recording visit");

    // Pausing sets the flag and empties running_since together; the next recording event must undo
    // both.
    play({{"type", "visitState"}, {"id", id}, {"phase", "paused"}});
    EXPECT_TRUE(recording().paused);
    EXPECT_FALSE(recording().running_since);
    EXPECT_EQ(view().phase, "paused");
    EXPECT_TRUE(view().visit.paused);

    play({{"type", "visitState"}, {"id", id}, {"phase", "recording"}, {"fellBack", true}});
    EXPECT_FALSE(recording().paused);
    EXPECT_EQ(view().detail, "Chosen microphone not found: recording with the default one");

    // An older visit's upload shows its card but moves nothing.
    act("visitStop");
    // The id one below the current one stands for the visit before. Its upload reaches the bar,
    // but the record must stay at Saving because that status belongs to the newer visit.
    play({{"type", "visitState"}, {"id", id - 1}, {"phase", "uploading"}});
    EXPECT_EQ(recording().status, VisitStatus::Saving);
    EXPECT_EQ(view().phase, "uploading");
    play({{"type", "visitState"}, {"id", id}, {"phase", "waiting"}});
    EXPECT_EQ(recording().status, VisitStatus::Processing);
    EXPECT_EQ(view().tone, "warn");
    // The visit is already Processing from the waiting event, so this one changes no status. It
    // must still store the visit id, which the note and its review need later.
    play({{"type", "visitState"}, {"id", id}, {"phase", "writing"}, {"visitId", "v-9"}});
    EXPECT_EQ(visits.note_visit_id.get(), "v-9") << "writing after waiting still names the visit";
    EXPECT_EQ(fake.shared().status.get(), "Visit saved: writing the note");
    // Events without an id, or with one of the wrong type, change nothing.
    play({{"type", "visitNote"}, {"id", "x"}, {"text", "no"}});
    EXPECT_EQ(recording().status, VisitStatus::Processing);
}

// An engine that starts late would record a visit with no card to stop it. The answer is one
// discard command with the late id, while the present record and bar stay as they are.
TEST_F(Visits, ALateRecordingOfAVisitGivenUpIsDiscarded) {
    struct Case {
        const char* name;
        const char* phase;
        bool given_up_by_watchdog;  // else by a newer start
    };
    for (const Case& c : {Case{"recording after the watchdog", "recording", true},
                          Case{"paused after the watchdog", "paused", true},
                          Case{"recording of the visit before", "recording", false}}) {
        SCOPED_TRACE(c.name);
        put(Face::Idle);
        act("visitStart");
        // Kept before the visit is given up, because a newer start replaces the id in the record.
        std::uint64_t late = recording().id;
        if (c.given_up_by_watchdog) {
            // Past the 6 s limit, so the watchdog has already set the record to Idle. In the other
            // branch a newer visit is Starting when the late event arrives.
            fake.advance(7s);
        } else {
            play({{"type", "visitSetup"}});
            act("visitDiscardConfirm");
            act("visitStart");
        }
        const VisitRecording before = recording();
        const std::string phase_before = view().phase;
        (void)commands();
        play({{"type", "visitState"}, {"id", late}, {"phase", c.phase}});
        const std::vector<json> sent = commands();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], (json{{"type", "visitDiscard"}, {"id", late}}));
        // Compares the whole record, so a change to the clock or the ids would be caught as well
        // as one to the status.
        EXPECT_EQ(recording(), before);
        EXPECT_EQ(view().phase, phase_before) << "no card for a visit nobody could stop";
        finish_for_next();
    }
    // The same visit already saving is left to save.
    put(Face::Saving, 9);
    // Here the id matches the current visit, whose stop is already under way. A discard would
    // throw away a recording that is being saved.
    play({{"type", "visitState"}, {"id", 9}, {"phase", "paused"}});
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(recording().status, VisitStatus::Saving);
}

// First errors arrive as engine events, then the cards are checked alone. An error must free the
// record even though the visit never got beyond Starting, or the next start would be ignored.
TEST_F(Visits, ErrorsEndTheVisitAndShowTheirCard) {
    act("visitStart");
    const std::uint64_t id = recording().id;
    play({{"type", "visitError"}, {"id", id}, {"code", "upload"}, {"visitId", "v-7"}});
    EXPECT_EQ(recording().status, VisitStatus::Idle);
    EXPECT_EQ(view().title, "The recording didn't upload");
    EXPECT_EQ(view().actions, std::vector<std::string>{"openTavo"});
    EXPECT_EQ(visits.note_visit_id.get(), "v-7");
    EXPECT_EQ(fake.lines_starting("visit error: ").back(), "visit error: upload");

    // Neither id nor code: the general card is shown.
    play({{"type", "visitError"}});
    EXPECT_EQ(view().title, "Couldn't reach TAVO");
    EXPECT_EQ(view().tone, "error");

    struct Card {
        const char* code;
        bool has_visit;
        const char* title;
        const char* tone;
        std::vector<std::string> actions;
    };
    for (const Card& c : std::vector<Card>{
             {"slow", true, "The note is taking longer than usual", "neutral", {"reviewVisit"}},
             {"slow", false, "The note is taking longer than usual", "neutral", {}},
             {"note", true, "TAVO couldn't write this note", "error", {"reviewVisit"}},
             {"lost", false, "The recording stopped", "error", {"openTavo"}},
             {"signed-out", false, "Sign in to TAVO first", "error", {"openTavo"}},
             {"whatever", true, "Couldn't reach TAVO", "error", {}},
         }) {
        SCOPED_TRACE(c.code);
        // Called directly, so these rows need no visit. The review action is offered for slow and
        // note when a visit id is known, because there is nothing to open without one. An unknown
        // code gets the general card without actions, even with a visit.
        const CardSpec card = visit_error_card(c.code, c.has_visit);
        EXPECT_EQ(card.title, c.title);
        EXPECT_EQ(card.tone, c.tone);
        EXPECT_EQ(card.actions, c.actions);
    }
}

struct VisitNotes : Visits, ::testing::WithParamInterface<bool> {
    // The settings must be ready before the fake app is built, hence the static helper. GetParam()
    // is static too and may be called before the fixture itself exists.
    VisitNotes() : Visits(settings_with_emr(GetParam())) {}
    static Settings settings_with_emr(bool on) {
        Settings s;
        s.emr.enabled = on;
        return s;
    }
};

// The number of values to verify decides what happens to the note. With 0 it is kept for pasting
// or sending; with 1 or more it can only be opened for review, so an unchecked value does not
// reach the record through these actions.
TEST_P(VisitNotes, TheNoteGoesToReviewPasteOrSendToEmr) {
    const bool emr_on = GetParam();
    struct Case {
        std::uint64_t count;
        const char* title;
        std::vector<std::string> actions;
        const char* status;
    };
    const std::vector<Case> cases = {
        {0, emr_on ? "Insert the note into the EMR?" : "Note ready",
         emr_on ? std::vector<std::string>{"reviewVisit", "insertEmr"} : std::vector<std::string>{"reviewVisit", "pasteNote"},
         emr_on ? "Note ready: insert into the EMR?" : "Note ready"},
        {1, "Note ready · 1 value to check", {"reviewVisit"}, "Last note: 1 value to check in TAVO"},
        {3, "Note ready · 3 values to check", {"reviewVisit"}, "Last note: 3 values to check in TAVO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        put(Face::Idle);
        const std::uint64_t id = run_to_writing("v-1");
        // Another visit's note is ignored entirely.
        play({{"type", "visitNote"}, {"id", id + 1}, {"verifyCount", 0}, {"text", "other"}, {"visitId", "v-x"}});
        EXPECT_EQ(recording().status, VisitStatus::Processing);
        play({{"type", "visitNote"}, {"id", id}, {"verifyCount", c.count}, {"text", "S: well"}, {"visitId", "v-1"}});
        EXPECT_EQ(recording().status, VisitStatus::Idle);
        EXPECT_EQ(view().title, c.title);
        EXPECT_EQ(view().actions, c.actions);
        EXPECT_EQ(view().visit.verifyCount, c.count);
        EXPECT_EQ(fake.shared().status.get(), c.status);
        EXPECT_EQ(visits.note_visit_id.get(), "v-1");
        // For 3 values with sending on, this is false: no text is kept and no visit is marked for
        // sending, although the visit id stays known for the review.
        const bool kept = c.count == 0;
        EXPECT_EQ(visits.note_text.get(), kept ? std::optional<std::string>("S: well") : std::nullopt);
        EXPECT_EQ(state<EmrState>(app).send_visit_id.get(),
                  kept && emr_on ? std::optional<std::string>("v-1") : std::nullopt);
        if (c.count > 0) {
            // After 5 s the set-up bar comes back, unless a visit started meanwhile.
            fake.advance(5100ms);
            // 5.1 s is just past the 5 s delay. The row with 0 values is left out, as its card
            // waits for an answer.
            EXPECT_EQ(view().phase, "setup");
        }
        // A second visit clears what the first one left for pasting and sending.
        act("visitStart");
        // If these were left over, a paste or send during the second visit would deliver the first
        // patient's note.
        EXPECT_FALSE(visits.note_text.get());
        EXPECT_FALSE(visits.note_visit_id.get());
        EXPECT_FALSE(state<EmrState>(app).send_visit_id.get());
        act("visitDiscardConfirm");
    }
}

// Runs the test with sending off and on; the name function puts Off or On at the end of the test
// name in place of an index.
INSTANTIATE_TEST_SUITE_P(SendToEmr, VisitNotes, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

TEST_F(Visits, PasteNotePastesTheKeptNoteOnly) {
    act("pasteNote");
    EXPECT_TRUE(fake.lines_starting("visit: note delivered").empty()) << "no note kept: nothing";
    const std::uint64_t id = run_to_writing();
    play({{"type", "visitNote"}, {"id", id}, {"verifyCount", 0}, {"text", "Plan: rest"}});
    act("pasteNote");
    // The delivery finishes through work posted to the main thread, so the queue has to be pumped
    // before the result can be checked.
    pump_until([&] { return !fake.lines_starting("visit: note delivered").empty(); });
    EXPECT_EQ(fake.lines_starting("visit: note delivered"),
              std::vector<std::string>{"visit: note delivered: Pasted { replaceable: false }"});
    // The exact order matters: Control goes down before V and comes up after it, or the window
    // would receive a plain letter.
    EXPECT_EQ(fake.desk.keys.events(), (std::vector<std::string>{"Control down", "V down", "V up", "Control up", "end"}));
    EXPECT_EQ(fake.desk.clip.text(), std::nullopt) << "the empty clipboard is empty again";
}

// A language value must be a whole signed 64-bit number with at most one sign and no spaces.
// 9223372036854775808 is one above the largest value and is refused, not wrapped, while
// -9223372036854775808 is the smallest value and passes.
TEST_F(Visits, BadValuesOfTheBarSendNothing) {
    struct Case {
        const char* value;
        std::optional<std::int64_t> sent;
    };
    const std::vector<Case> cases = {
        {" 5", std::nullopt},  {"abc", std::nullopt}, {"9223372036854775808", std::nullopt},
        {"", std::nullopt},    {"+", std::nullopt},   {"+-3", std::nullopt},
        {"5 ", std::nullopt},  {"+5", 5},             {"-3", -3},
        {"-9223372036854775808", INT64_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        act("visitNoteLanguage", std::string(c.value));
        const std::vector<json> sent = commands();
        if (!c.sent) {
            EXPECT_TRUE(sent.empty());
            // Nothing was sent, so the checks on sent[0] below do not apply.
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], (json{{"type", "visitNoteLanguage"}, {"noteLanguage", *c.sent}}));
        EXPECT_EQ(view().visit.noteLanguage, c.sent);
    }
    // Unlike the language, an empty microphone is a real choice: it clears the chosen one and goes
    // out as null.
    act("visitMicrophone", std::string(""));
    EXPECT_EQ(commands(), std::vector<json>{(json{{"type", "visitMicrophone"}, {"microphone", nullptr}})});
    act("setBar", std::string("sideways"));
    act("visitAudio", std::string("radio"));
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(view().visit.audio, "");
}

// The id is percent-encoded, so a slash becomes %2F and cannot add a path level, and ? and #
// cannot begin a query or fragment. Without an id the address is the list of visits.
TEST_F(Visits, ReviewOpensTheVisitAsOnePathSegment) {
    EXPECT_EQ(visit_review_address("https://prod.tavo.test", std::string("a/b")), "https://prod.tavo.test/visits/a%2Fb");
    EXPECT_EQ(visit_review_address("https://prod.tavo.test", std::string("x?y#z")),
              "https://prod.tavo.test/visits/x%3Fy%23z");
    EXPECT_EQ(visit_review_address("https://prod.tavo.test", std::string("7c9e-11")),
              "https://prod.tavo.test/visits/7c9e-11");
    EXPECT_EQ(visit_review_address("https://prod.tavo.test", std::nullopt), "https://prod.tavo.test/visits");
}

// A switch is refused while something would be lost or interrupted. The one exception is a
// recording dictation switched to visit, which is carried into a new visit. The row asking to
// discard has the same session status as that one and differs in the bar's phase alone, so both
// have to be looked at.
TEST_F(Visits, SwitchingTheBarByDictationState) {
    struct Case {
        const char* name;
        KeySessionStatus session;
        const char* phase;
        Face visit;
        const char* target;
        bool refused;
        bool carried;
    };
    const std::vector<Case> cases = {
        {"idle to visit", KeySessionStatus::Idle, "ready", Face::Idle, "visit", false, false},
        {"idle to dictation", KeySessionStatus::Idle, "ready", Face::Idle, "dictation", false, false},
        {"recording to dictation", KeySessionStatus::Recording, "listening", Face::Idle, "dictation", true, false},
        {"recording to visit", KeySessionStatus::Recording, "listening", Face::Idle, "visit", false, true},
        {"asking to discard", KeySessionStatus::Recording, "confirm-discard", Face::Idle, "visit", true, false},
        {"writing", KeySessionStatus::Writing, "writing", Face::Idle, "visit", true, false},
        {"a visit records", KeySessionStatus::Idle, "recording", Face::Recording, "dictation", true, false},
        {"a visit saves", KeySessionStatus::Idle, "saving", Face::Saving, "visit", true, false},
        {"a visit processes", KeySessionStatus::Idle, "writing", Face::Processing, "dictation", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.visit);
        {
            auto session = ptt.key_session.lock();
            session->status = c.session;
            // A recognisable number: the carried start must name this session in carryFrom.
            session->session_id = 41;
        }
        // Has to come after put(), which overwrites the phase.
        ptt.hud.lock()->phase = c.phase;
        // Drops the log lines of earlier rows, so a refusal found below belongs to this row.
        fake.forget_lines();
        act("setBar", std::string(c.target));
        EXPECT_EQ(!fake.lines_starting("recording bar: switch refused").empty(), c.refused);
        const BarMode stored = fake.settings().dictation.bar;
        if (!c.refused) {
            EXPECT_EQ(stored, std::string(c.target) == "visit" ? BarMode::Visit : BarMode::Dictation);
        }
        const std::vector<json> sent = commands();
        const bool started = std::any_of(sent.begin(), sent.end(), [](const json& j) { return j["type"] == "visitStart"; });
        EXPECT_EQ(started, c.carried);
        if (c.carried) {
            const auto start = std::find_if(sent.begin(), sent.end(), [](const json& j) { return j["type"] == "visitStart"; });
            EXPECT_EQ((*start)["carryFrom"], 41);
            // The dictation has handed its sound over, so its session must end; otherwise both
            // would own the recording.
            EXPECT_EQ(ptt.key_session.lock()->status, KeySessionStatus::Idle);
            EXPECT_EQ(recording().status, VisitStatus::Starting);
            EXPECT_EQ(fake.lines_starting("visit: start").back(), "visit: start with the dictation so far");
        }
        if (!c.refused && std::string(c.target) == "visit" && !c.carried) {
            EXPECT_EQ(view().phase, "setup");
        }
        if (!c.refused) {
            EXPECT_EQ(view().bar, c.target);
        }
        // finish_for_next() resets the visit and the bar but not the dictation session, which
        // would otherwise leak into the next row.
        ptt.key_session.lock()->status = KeySessionStatus::Idle;
        finish_for_next();
    }
}

// Key steps, bar actions and engine events from three threads: every look at the record finds
// a state of the transition table with its clock consistent, and ids only grow.
TEST_F(Visits, ThreeThreadsStayInsideTheTransitionTable) {
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::thread watcher([&] {
        std::uint64_t last_id = 0;
        while (!done.load()) {
            // One copy per round, so the fields compared below come from the same moment.
            const VisitRecording r = recording();
            // While recording or saving, exactly one of paused and running_since may hold: paused
            // with an empty clock passes, paused with a running clock fails. In the other statuses
            // the clock must be stopped.
            const bool clock_ok = r.status == VisitStatus::Recording || r.status == VisitStatus::Saving
                                      ? r.paused != r.running_since.has_value()
                                      : !r.running_since;
            // The current id must have been given out already, so it stays below next_id, and a
            // visit that is Starting has no recorded time yet.
            if (!clock_ok || r.id < last_id || r.id >= r.next_id || (r.status == VisitStatus::Starting && r.elapsed_ms))
                bad.fetch_add(1);
            last_id = r.id;
        }
    });
    // The fixed seeds repeat each thread's random numbers, but not how the threads interleave, so
    // a failure may not come back on the next run.
    auto worker = [&](unsigned seed, int role) {
        std::mt19937 rng(seed);
        const std::vector<std::string> actions = {"visitStart", "visitStop", "visitDiscardConfirm", "visitKeep",
                                                  "visitPause", "visitClose"};
        const std::vector<std::string> phases = {"recording", "paused", "uploading", "writing", "discarded"};
        for (int i = 0; i < 300; ++i) {
            // Picks the id before, the current one or the next, so stale and unknown ids are mixed
            // in. At id 0 the subtraction wraps to the largest unsigned value, which is well
            // defined and simply matches no visit.
            const std::uint64_t id = recording().id + (rng() % 3) - 1;
            if (role == 0) {
                // The other threads may change the record after this step is worked out, so the
                // toggle has to cope with an outdated one.
                VisitKeyAction step = visit_key_step(*visits.recording.lock());
                visit_key_toggle(app, step);
            } else if (role == 1) {
                act(actions[rng() % actions.size()]);
            } else if (rng() % 4 == 0) {
                play({{"type", "visitNote"}, {"id", id}, {"verifyCount", rng() % 2}});
            } else {
                play({{"type", "visitState"}, {"id", id}, {"phase", phases[rng() % phases.size()]}});
            }
        }
    };
    std::atomic<int> running{3};
    auto run = [&](unsigned seed, int role) {
        worker(seed, role);
        // Counted down as the last thing a worker does, so at 0 there is no work left that would
        // post to the main thread.
        running.fetch_sub(1);
    };
    std::thread a(run, 11u, 0), b(run, 12u, 1), c(run, 13u, 2);
    // The commands and window steps of the workers go through this, the fake main thread.
    pump_until([&] { return running.load() == 0; });
    while (running.load() != 0) fake.fw.run_posted();
    // Joining comes after the queue has been run until all workers finished. This thread is the
    // one that runs the queue, so joining earlier could leave a worker waiting for it for good.
    a.join();
    b.join();
    c.join();
    // Set after the joins, so the watcher sees the record for as long as anyone changes it.
    done.store(true);
    watcher.join();
    EXPECT_EQ(bad.load(), 0);
}

}  // namespace
}  // namespace tavo
