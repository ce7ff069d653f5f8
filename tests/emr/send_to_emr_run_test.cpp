// The Send to EMR run against the fakes: every way it can end, as one table of scripted runs.
// The page engine answers from the test's script, the clinician answers the review window's
// questions, and the screenshot, fill and read-back are the test's, so each row shows which
// screens the run put up, what it logged and said, and what it left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "emr/approval.h"
#include "emr/engine_answers.h"
#include "emr/identity.h"
#include "emr/paste_clock.h"
#include "emr/received_note.h"
#include "emr/send_to_emr_run.h"
#include "paste_fixture.h"
#include "review_fixture.h"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr platform::WindowId emr_hwnd = 31;
// The process the trigger reports as being in front. scene() gives the EMR window the same one,
// which is how the run gets from the trigger to the window.
constexpr std::uint32_t emr_pid = 700;
constexpr const char* account = "acct-1";
// A word of the note that must never reach the log.
constexpr const char* canary = "Zanzibarite";
// Two known headings, so the note splits into exactly two sections, with the keys "subjective" and
// "plan" that the engine answers below use. The canary sits in the first one.
const std::string note_text = std::string("Subjective: ") + canary + " cough for 3 days\nPlan: rest and fluids";

// The envelope of an engine answer. The id is missing here, because it is known only once the
// request arrives; RunScene adds it.
json ok(json result) { return {{"ok", true}, {"result", std::move(result)}}; }
json failed(const std::string& error) { return {{"ok", false}, {"error", error}}; }

// Starts from a visit that can be sent and lays the row's fields over it: visit({{"verifyCount",
// 1}}) changes the count and keeps the id and the note.
json visit(json extra = json::object()) {
    json result{{"visitId", "v-1234567"}, {"note", note_text}, {"verifyCount", 0}};
    result.update(extra);
    return ok(result);
}

// One located field. A box and a click point exist only for "paste"; any other action carries
// nulls and a reason. The click is the middle of the box: 10 + 300 / 2 = 160 across and y + 80 / 2
// = y + 40 down.
json target(const std::string& key, const std::string& action, double y) {
    return {{"key", key},
            {"action", action},
            {"reason", action == "paste" ? json(nullptr) : json("NOT_FOUND")},
            {"fieldLabel", key == "subjective" ? "Subjective" : "Plan"},
            {"kind", "multi_line"},
            {"box", action == "paste" ? json{{"x", 10}, {"y", y}, {"width", 300}, {"height", 80}} : json(nullptr)},
            {"click", action == "paste" ? json{{"x", 160}, {"y", y + 40}} : json(nullptr)},
            {"hasExistingText", false},
            {"confidence", 0.9}};
}

// A locate answer with both sections under the same action. The boxes start at 20 and 200 and are
// 80 high, so they do not overlap. The duration of 640 comes back in the log lines that the table
// expects.
json locate(const std::string& decision = "proceed", const std::string& action = "paste",
            json stops = json::array()) {
    return ok({{"decision", decision},
               {"stops", std::move(stops)},
               {"patient", {{"name", "Ann Lee"}, {"dateOfBirth", "1980-02-03"}, {"healthCard", nullptr}, {"confidence", 0.9}}},
               {"layout", "separate_fields"},
               {"targets", json::array({target("subjective", action, 20), target("plan", action, 200)})},
               {"durationMs", 640u}});
}

// One row: the scene first, then what must come of it. The defaults describe a run that succeeds,
// so a row names only what differs. Rows use designated initialisers, which must follow the order
// of declaration, so moving a field here can break the table.
struct RunCase {
    const char* name;
    // --- the scene ---
    bool emr_window = true;  // the EMR window exists and was in front at the trigger
    bool approved = true;    // this EMR is approved for the account
    // Wins over approved: the stored approval is then for another program, whatever approved says.
    bool other_app_approved = false;
    bool signed_in = true;
    // A row whose run asks a question must set this, since nothing else in the test answers it.
    std::optional<std::string> question_answer{};  // emr_action while "approve" or "confirm" shows
    json visit_answer = visit();
    std::optional<std::string> copied_note{};
    // Has an effect only together with copied_note: the clock moves on after the note was stored.
    bool copied_note_expired = false;
    bool capture_fails = false;
    json locate_answer = locate();
    bool fill_throws = false;
    bool read_back_all = true;  // every pasted box read back whole; else the screenshot check runs
    // --- what must come of it ---
    std::vector<std::string> phases{};  // the screens in order (repeats of a phase folded)
    std::string status{};             // the last status line, "" for none
    std::string error{};              // the error screen's detail, "" when none
    std::vector<std::string> logged{};  // log lines (their beginnings) that appear in this order
    // Tells whether the fill hook was called, not whether anything was pasted: a plan without
    // fields still counts, and so does a fill that throws.
    bool filled = false;              // the run reached the fill (step 23)
    bool card_shown_at_end = true;
};

// The scene of one run: a manual clock, an engine that answers from a map, and hooks in place of
// the screen work. Clock and hooks are set through free functions and outlive the object unless
// its destructor takes them back.
struct RunScene : emr_test::ReviewScene {
    paste_test::ManualClock clock;
    std::vector<std::string> requests;  // engine request types in order
    std::vector<json> bodies;
    std::map<std::string, json> answers;
    // Atomic because the run counts from its worker thread while the test's thread pumps and
    // reads.
    std::atomic<int> fills{0};
    std::atomic<int> captures{0};

    RunScene() {
        tavo::set_paste_clock(&clock);
        // The page engine is reached through "main". The bar is shown here so that a test can tell
        // at the end whether the run brought it back.
        fake->add_window("main", false);
        (void)fw().show_without_activation("ptt-hud");
        // Plays the page engine. Requests arrive as scripts of the form ...command(<json>):0, so
        // the JSON lies between the two marks; ".command(" is 9 characters long. The closing mark
        // is searched from the end, so the same characters inside a note cannot cut the JSON
        // short.
        fw().on_eval = [this](const fakes::FakeFramework::Eval& eval) {
            const auto open = eval.script.find(".command(");
            const auto close = eval.script.rfind("):0");
            // Other scripts pass through here too and are no requests.
            if (open == std::string::npos || close == std::string::npos) return;
            const json request = json::parse(eval.script.substr(open + 9, close - open - 9));
            const std::string type = request.at("type");
            // Recorded before the answer is looked up, so a request nobody answers is still seen
            // by the tests.
            requests.push_back(type);
            bodies.push_back(request.at("body"));
            auto answer = answers.find(type);
            if (answer == answers.end()) return;  // no answer: the request runs into its deadline
            // A copy, so the stored answer stays without an id and can serve the same request in a
            // later run.
            json event = answer->second;
            // The id ties the answer to the request that is waiting for it.
            event["id"] = request.at("id");
            tavo::emr_event_command(app(), "main", event);
        };
    }
    // Both point into this object: the hooks hold this, and the clock is a member. They must be
    // gone before the members are destroyed, or the next test would run on dangling pointers.
    ~RunScene() {
        tavo::set_send_run_hooks({});
        tavo::set_paste_clock(nullptr);
    }
    // The callbacks captured this, so a copy would leave them working on the first object.
    RunScene(const RunScene&) = delete;
    RunScene& operator=(const RunScene&) = delete;

    // Turns a row into state. The order matters: the window must exist before its identity is read
    // for the approval, and the copied note must be stored before the clock moves on.
    void scene(const RunCase& c) {
        fake->shared().settings.lock()->emr.enabled = true;
        if (c.signed_in) {
            tavo::AccountInfo info;
            info.account_id = account;
            fake->ptt().account.set(info);
        }
        // Without the EMR window nothing usable is known: no window of the trigger's process,
        // none of another program in front before.
        if (c.emr_window) {
            window(emr_hwnd, emr_pid, "accuro");
            bring_to_front(emr_hwnd);
        }
        if (c.approved || c.other_app_approved) {
            // The approval is taken from the same function the run uses to identify the window, so
            // the two match by construction.
            tavo::EmrApp approved = tavo::emr_identity(app(), emr_hwnd, emr_pid);
            if (c.other_app_approved) approved = {"gedit", "Gedit", std::nullopt, false};
            // Approvals are kept per account. This one is stored even when nobody is signed in or
            // the window is missing, which is what tells the "refused" row from the one that asks
            // which window.
            fake->shared().settings.lock()->emr.approved = {{account, approved}};
        }
        // The lock on the received note lasts to the end of this block.
        if (c.copied_note) {
            auto note = fake->shared().received_note.lock();
            tavo::store_received_note(*note, *c.copied_note, std::nullopt, false, std::nullopt, clock.now());
        }
        // One second past the time to live, the least that clearly counts as expired. The manual
        // clock spares the test the wait.
        if (c.copied_note_expired) clock.advance(std::chrono::minutes(fake->settings().noteTtlMinutes) + 1s);
        answers["visit"] = c.visit_answer;
        answers["locate"] = c.locate_answer;
        // Both boxes landed. This is asked for only when reading the boxes back leaves something
        // open, as in the row with read_back_all false.
        answers["verify"] = ok({{"results", json::array({{{"key", "subjective"}, {"landed", true}, {"confidence", 1}},
                                                        {{"key", "plan"}, {"landed", true}, {"confidence", 1}}})},
                                {"durationMs", 300u}});

        tavo::SendRunHooks hooks;
        // The flag is copied into the hook, as in the hooks below, so they do not depend on the
        // row staying alive.
        hooks.capture = [this, fails = c.capture_fails](const tavo::App&, platform::WindowId)
            -> std::expected<tavo::EmrScreenshot, std::string> {
            ++captures;
            if (fails) return std::unexpected(std::string("The EMR window could not be captured."));
            return tavo::EmrScreenshot{"jpeg-bytes", 800, 600};
        };
        hooks.fill = [this, throws = c.fill_throws](const tavo::App& a, const tavo::EmrWindow&, std::uint32_t,
                                                    std::uint32_t, const std::vector<tavo::FillTarget>& plan) {
            // Counted before the throw, so a fill that breaks still shows as reached.
            ++fills;
            // What a fill does to the clipboard, so the restore has something to undo.
            if (!plan.empty()) (void)a.desk().clipboard().write({{"text/plain", plan.front().text}});
            if (throws) throw std::runtime_error("fill broke");
            std::vector<tavo::FillResult> results;
            // One result for each target, under the target's own keys, so every planned field
            // counts as filled.
            for (const auto& t : plan) results.push_back({t.keys, std::nullopt, {}});
            return results;
        };
        hooks.read_back = [all = c.read_back_all](const tavo::App&, const std::vector<tavo::FillTarget>& plan,
                                                  const std::vector<tavo::FillResult>&) {
            tavo::ReadBackVerdicts verdicts;
            // Verdicts are stored under a target's first key. An empty map means that no box could
            // be read, which sends every field to the screenshot check.
            if (all)
                for (const auto& t : plan) verdicts[t.keys.front()] = {tavo::ReadBackVerdict::Kind::Whole, ""};
            return verdicts;
        };
        hooks.scroll = [](const tavo::App&, const tavo::EmrWindow&, std::uint32_t, std::uint32_t,
                          const std::vector<tavo::VerifyField>&) { return std::optional<std::string>(); };
        tavo::set_send_run_hooks(std::move(hooks));
    }

    // The run on a worker, as in the program, while this thread is the main thread; the
    // clinician answers a question once it shows.
    void run(const RunCase& c) {
        // send_to_emr_thread is called directly here, so the test marks the run as busy itself.
        // The run must clear the flag, and EveryEnding checks that it did.
        emr().busy.store(true);
        std::promise<void> done;
        auto finished = done.get_future();
        // The worker does only the run; everything it posts to the main thread waits until
        // run_posted below carries it out. Calling the run on this thread instead would leave
        // nobody to do that.
        std::thread worker([&] {
            tavo::send_to_emr_thread(app(), c.emr_window ? tavo::SendTrigger{true, emr_pid} : tavo::SendTrigger{});
            done.set_value();
        });
        bool answered = false;
        // The wait of one millisecond is also the pause between two rounds, so the loop does not
        // spin at full speed.
        while (finished.wait_for(1ms) != std::future_status::ready) {
            fw().run_posted();
            // One answer a run. Without the flag the same question could be answered again before
            // the screen has changed.
            if (answered || !c.question_answer) continue;
            const std::string now = phase();
            if (now == "approve" || now == "confirm") {
                act(*c.question_answer);
                answered = true;
            }
        }
        worker.join();
        // The run may have posted work after the last round and just before it ended; without this
        // its final screen or the bar could be missing.
        fw().run_posted();
    }

    // Only neighbours are folded: working, working, review becomes working, review, but a return
    // to "working" after a question stays visible as a second entry.
    std::vector<std::string> phases() {
        std::vector<std::string> out;
        for (const std::string& payload : emitted()) {
            const std::string p = json::parse(payload).value("phase", "");
            if (out.empty() || out.back() != p) out.push_back(p);
        }
        return out;
    }
    // The prefix "status: " is 8 characters, and the last match wins. A run that set no status
    // gives "".
    std::string last_status() {
        std::string out;
        for (const std::string& line : fake->lines())
            if (line.starts_with("status: ")) out = line.substr(8);
        return out;
    }
};

// Each row is one way a run can end, and every row goes through the same checks, so a new ending
// needs only a new row.
TEST(SendRun, EveryEnding) {
    const std::string sent = "Sent to EMR · review and sign there";
    const std::string stopped = "Send to EMR stopped";
    // The phases also show how far a run got. "working" comes up only once the window and the note
    // are accepted, so a failed visit request, a blank note or a value to verify goes straight to
    // "error" or "stop". A failed screenshot or locate comes after it. Rows give only the start of
    // a log line, because some end in values such as a duration. A copied note stands in only when
    // the visit answer is null; an answer of the wrong shape is an error.
    const std::vector<RunCase> cases = {
        {.name = "approved window, every box read back",
         .phases = {"working", "review"},
         .status = sent,
         .logged = {"emr: window ", "emr: identity app accuro (browser false, site not read); window at ",
                    "emr: send started (2 sections, expected patient: false)", "emr: locate proceed (640 ms, stops [])",
                    "emr: plan 2 field(s) for 2 section(s) (headings stripped true)", "emr: [subjective] plan: box label ",
                    "emr: checked 2 by reading the box, 0 on a screenshot, 0 misplaced", "emr: [subjective] result: ",
                    "emr: done, 2/2 verified in "},
         .filled = true},
        {.name = "boxes not read back go to the screenshot check",
         .read_back_all = false,
         .phases = {"working", "review"},
         .status = sent,
         .logged = {"emr: [subjective] screenshot check: landed true (partial false, partly visible false)",
                    "emr: checked 0 by reading the box, 2 on a screenshot, 0 misplaced"},
         .filled = true},
        {.name = "no EMR window, nothing approved: the card asks which window",
         .emr_window = false, .approved = false,
         .phases = {"choose"},
         .logged = {"emr: window ", "emr: no safe window (Click the chart first, then send again.)"}},
        {.name = "no EMR window, an approval: refused",
         .emr_window = false,
         .phases = {"refused"},
         .logged = {"emr: no safe window (Click the chart first, then send again.)"}},
        {.name = "another application than the approved one",
         .approved = false, .other_app_approved = true,
         .phases = {"refused"},
         .status = "Send to EMR: not your EMR window",
         .logged = {"emr: identity app accuro", "emr: refused accuro (OtherApp, approved gedit)"}},
        {.name = "nothing approved and nobody signed in",
         .approved = false, .signed_in = false,
         .phases = {"error"},
         .error = "Sign in to TAVO first, then send again.",
         .logged = {"emr: error (Sign in to TAVO first, then send again.)"}},
        {.name = "approval declined",
         .approved = false, .question_answer = "cancel",
         .phases = {"approve"},
         .logged = {"emr: asking to approve accuro (site read: false)"},
         .card_shown_at_end = false},
        {.name = "approval given",
         .approved = false, .question_answer = "confirm",
         .phases = {"approve", "working", "review"},
         .status = sent,
         .logged = {"emr: asking to approve accuro (site read: false)", "emr: approved accuro", "emr: send started"},
         .filled = true},
        {.name = "change EMR window during the question keeps the choosing card",
         .approved = false, .question_answer = "chooseOther",
         .phases = {"approve", "choosing"},
         .logged = {"emr: asking to approve accuro"}},
        {.name = "visit request failed",
         .visit_answer = failed("TAVO did not answer."),
         .phases = {"error"},
         .error = "TAVO did not answer. Nothing was read.",
         .logged = {"emr: visit not read, stopped (TAVO did not answer.)", "emr: error (TAVO did not answer. Nothing was read.)"}},
        {.name = "no visit and no copied note",
         .visit_answer = ok(nullptr),
         .phases = {"error"},
         .error = std::string(tavo::no_visit_text)},
        {.name = "no visit and a copied note past its time to live",
         .visit_answer = ok(nullptr), .copied_note = note_text, .copied_note_expired = true,
         .phases = {"error"},
         .error = std::string(tavo::no_visit_text)},
        {.name = "no visit, a fresh copied note is sent",
         .visit_answer = ok(nullptr), .copied_note = note_text,
         .phases = {"working", "review"},
         .status = sent,
         .filled = true},
        {.name = "visit answer neither null nor an object",
         .visit_answer = ok(42),
         .phases = {"error"},
         .error = std::string(tavo::unexpected_visit_text)},
        {.name = "visit without a text visitId",
         .visit_answer = ok({{"visitId", 5}, {"note", note_text}}),
         .phases = {"error"},
         .error = std::string(tavo::unexpected_visit_text)},
        {.name = "visit with a blank note",
         .visit_answer = visit({{"note", " \n "}}),
         .phases = {"error"},
         .error = std::string(tavo::no_note_yet_text)},
        {.name = "one value to verify",
         .visit_answer = visit({{"verifyCount", 1}}),
         .phases = {"stop"},
         .status = "Send to EMR: values to check first",
         .logged = {"emr: refused, 1 value(s) to verify"}},
        {.name = "screenshot failed",
         .capture_fails = true,
         .phases = {"working", "error"},
         .error = "The EMR window could not be captured."},
        {.name = "locate failed",
         .locate_answer = failed("Send to EMR is not available for this account yet"),
         .phases = {"working", "error"},
         .error = "Send to EMR is not available for this account yet"},
        {.name = "locate stop",
         .locate_answer = locate("stop", "copy", json::array({"PATIENT_MISMATCH"})),
         .phases = {"working", "stop"},
         .status = stopped,
         .logged = {"emr: locate stop (640 ms, stops [\"PATIENT_MISMATCH\"])"}},
        {.name = "patient question declined",
         .question_answer = "cancel", .locate_answer = locate("confirm"),
         .phases = {"working", "confirm"},
         .card_shown_at_end = false},
        {.name = "patient question confirmed",
         .question_answer = "confirm", .locate_answer = locate("confirm"),
         .phases = {"working", "confirm", "working", "review"},
         .status = sent,
         .filled = true},
        {.name = "every section left to copy reached nothing",
         .locate_answer = locate("proceed", "copy"),
         .phases = {"working", "review"},
         .status = stopped,
         .logged = {"emr: plan 0 field(s) for 2 section(s)", "emr: done, 0/2 verified in "},
         .filled = true},
        {.name = "a fill that throws",
         .fill_throws = true,
         .phases = {"working", "error"},
         .error = std::string(tavo::internal_error_text),
         .logged = {"emr: error (Something went wrong inside TAVO Desktop."},
         .filled = true},
    };

    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scene for each row, so approvals, remembered patients, log lines and counts do
        // not carry over.
        RunScene row;
        row.scene(c);
        // Put there as another program's copy, before the writes are counted, so the count below
        // shows only what the run added.
        row.fake->desk.clip.copy_elsewhere({{"text/plain", "the user's own copy"}});
        const auto writes_before = row.fake->desk.clip.writes().size();
        row.run(c);

        EXPECT_FALSE(row.emr().busy.load());
        EXPECT_EQ(row.phases(), c.phases);
        EXPECT_EQ(row.last_status(), c.status);
        // Rows without an error text skip this, since a "stop" or "refused" screen may have a
        // detail of its own.
        if (!c.error.empty()) {
            EXPECT_EQ(row.detail(), c.error);
        }
        EXPECT_EQ(row.fw().window_visible("emr-review").value_or(false), c.card_shown_at_end);
        // The run's lines, in the row's order.
        const auto lines = row.fake->lines_starting("emr:");
        // The search goes on from the line after the last match, so the expected lines must appear
        // in this order, while other lines may stand between them.
        auto at = lines.begin();
        for (const std::string& expected : c.logged) {
            at = std::find_if(at, lines.end(), [&](const std::string& line) { return line.starts_with(expected); });
            EXPECT_NE(at, lines.end()) << "missing or out of order: " << expected;
            // After a miss the iterator is at the end: it must not be advanced, and later lines
            // would only repeat the failure.
            if (at == lines.end()) break;
            ++at;
        }
        // Goes through every line, not just those of the run, because note text must not leak into
        // any part of the log.
        for (const std::string& line : row.fake->lines()) EXPECT_EQ(line.find(canary), std::string::npos) << line;
        EXPECT_EQ(row.fills.load() > 0, c.filled);
        // However the fill ended, the user's clipboard is back and the bar shows again.
        EXPECT_EQ(row.fake->desk.clip.text(), std::optional<std::string>("the user's own copy"));
        EXPECT_TRUE(row.fw().window_visible("ptt-hud").value_or(false));
        // A run that ended before the fill must have left the desktop alone: no key pressed, and
        // not one clipboard write, not even one that was undone.
        if (!c.filled) {
            EXPECT_TRUE(row.fake->desk.keys.events().empty());
            EXPECT_EQ(row.fake->desk.clip.writes().size(), writes_before);
        }
    }
}

// The patient confirmed in the first run is remembered for the note and sent as the expected
// patient in the second.
TEST(SendRun, TheSameCopiedNoteFindsThePatientConfirmedTheFirstTime) {
    RunScene s;
    RunCase c{.name = "copied note",
              .question_answer = "confirm",
              .visit_answer = ok(nullptr),
              .copied_note = note_text,
              .locate_answer = locate("confirm")};
    s.scene(c);
    s.run(c);
    ASSERT_EQ(s.phases(), (std::vector<std::string>{"working", "confirm", "working", "review"}));
    // The scene is not set up again, so the copied note, the engine's answers and the remembered
    // patient are those of the first run.
    s.run(c);
    // Each run sends a visit and a locate request, so index 1 is the first locate and index 3 the
    // second. No verify request comes between them, as the boxes are read back whole.
    const json second_locate = s.bodies.at(3);
    EXPECT_EQ(s.requests, (std::vector<std::string>{"visit", "locate", "visit", "locate"}));
    // The fields that identify the patient come back, with the null health card kept and the
    // confidence left out.
    EXPECT_EQ(second_locate.at("expectedPatient"),
              (json{{"name", "Ann Lee"}, {"dateOfBirth", "1980-02-03"}, {"healthCard", nullptr}}));
    // There was no visit, so the note can only have been recognised by its text.
    EXPECT_FALSE(second_locate.contains("visitId"));
    // The first locate may leave the field out or send null; either way it names no patient.
    EXPECT_FALSE(s.bodies.at(1).contains("expectedPatient") && !s.bodies.at(1).at("expectedPatient").is_null());
}

TEST(SendRun, AValueCountAboveOneUsesThePluralAndCapturesNothing) {
    RunScene s;
    RunCase c{.name = "three", .visit_answer = visit({{"verifyCount", 3}})};
    s.scene(c);
    s.run(c);
    EXPECT_EQ(s.detail(),
              "3 values need review before this note can be sent to the EMR. Open the visit in TAVO to confirm or fix "
              "them, then send again. Nothing was pasted.");
    // The run stops at the count, before the screenshot, and the visit is the only request sent.
    EXPECT_EQ(s.captures.load(), 0);
    EXPECT_EQ(s.requests, std::vector<std::string>{"visit"});
}

TEST(SendRun, AnErrorIsWholeOnTheCardAndCutAt80CodePointsInTheLog) {
    RunScene s;
    std::string long_text;
    // Letters of two bytes tell a cut by characters from a cut by bytes: 90 of them are 180 bytes.
    for (int i = 0; i < 90; ++i) long_text += "\xC3\xA9";  // é, two bytes each
    RunCase c{.name = "long", .locate_answer = failed(long_text)};
    s.scene(c);
    s.run(c);
    EXPECT_EQ(s.detail(), long_text);
    // 80 characters are 160 bytes here. A cut at 80 bytes would leave 40 letters, and at an odd
    // byte it would split one.
    EXPECT_EQ(s.fake->lines_starting("emr: error (").at(0), "emr: error (" + long_text.substr(0, 160) + ")");
}

TEST(SendRun, AThreadThatCannotStartLeavesNoRunBehind) {
    RunScene s;
    // Set by hand because scene(), which turns Send to EMR on for the other tests, is not called
    // here.
    s.fake->shared().settings.lock()->emr.enabled = true;
    tavo::SendRunHooks hooks;
    // Refuses to start the thread and drops the function it was given, so the run itself never
    // begins.
    hooks.spawn = [](std::function<void()>) -> std::expected<void, std::string> {
        return std::unexpected(std::string("no threads left"));
    };
    tavo::set_send_run_hooks(std::move(hooks));
    EXPECT_EQ(tavo::send_to_emr_start(s.app(), true, emr_pid), tavo::SendStart::Failed);
    // No thread exists to clear the flag, so the start has to leave it cleared; otherwise a later
    // send would find a run that never ends.
    EXPECT_FALSE(s.emr().busy.load());
    EXPECT_EQ(s.last_status(), "Send to EMR stopped");
    EXPECT_EQ(s.fake->lines_starting("emr: error (no threads left)").size(), 1u);
}

}  // namespace
