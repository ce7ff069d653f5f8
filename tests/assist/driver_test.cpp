// One pass of the driver on the fakes: each refusal at the start with its text, whether the
// session gets a step model, the patient check's ends and the confirmed patient, the outcome
// table and the failure mapping, values and context used up by every pass, the patients kept
// only for a patient stop, the tray's Stop during the question, and `running` cleared always.
#include <gtest/gtest.h>

#include <stdexcept>

#include "assist/assist_window.h"
#include "assist/patient_check.h"
#include "assist/title_fingerprint.h"
#include "driver_fixture.h"

namespace assist_test {
namespace {

using tavo::AssistMode;
namespace outcome = tavo::assist::outcome;
namespace learned = tavo::assist::learn_result;

// The test framework builds a fresh scene for each test. Table tests make a further scene per row,
// so that one row's leftovers cannot decide the next.
struct Driver : ::testing::Test, DriverScene {};

const char* const no_values = "No values from TAVO yet: open the visit in TAVO and choose Send to EMR Assist";

// Refusals are told apart by their text, since most share the phase "error". Both modes appear
// where the same refusal must hold for each of them, such as missing values or a failed status
// request. The two rows about stopping end as "stopped" instead, because there the user asked for
// the end.
TEST_F(Driver, EachRefusalAtTheStartEndsWithItsTextAndTypesNothing) {
    struct Row {
        const char* name;
        AssistMode mode;
        std::function<void(DriverScene&)> arrange;
        std::string detail;
        // Rows that leave this out expect an error; only the two stop rows name another phase.
        std::string phase = "error";
    } rows[] = {
        {"no window", AssistMode::Run,
         [](DriverScene& d) {
             d.fake.desk.wins.windows.clear();
             d.fake.desk.wins.foreground = 0;
         },
         "Click your EMR chart first, then start again"},
        {"no approval (nobody signed in)", AssistMode::Run,
         [](DriverScene& d) { d.fake.ptt().account.set(tavo::AccountInfo{}); },
         "Choose your EMR window first (tray → Choose EMR window…)"},
        {"another app approved", AssistMode::Run,
         [](DriverScene& d) { d.approve({"gedit", "Gedit", std::nullopt, false}); },
         "Open your Gedit chart first; EMR Assist drives only that app"},
        {"no values, run", AssistMode::Run, [](DriverScene& d) { d.assist().flow_values.lock()->clear(); }, no_values},
        {"no values, learn", AssistMode::Learn, [](DriverScene& d) { d.assist().flow_values.lock()->clear(); },
         no_values},
        {"values under other names only", AssistMode::Learn,
         [](DriverScene& d) { d.hand_over({{"Concern", "Cough"}, {"reason", "x"}}); }, no_values},
        {"the status request fails, run", AssistMode::Run,
         [](DriverScene& d) { d.status_answer = std::unexpected(std::string("The TAVO window is not open")); },
         "The TAVO window is not open"},
        {"the status request fails, learn", AssistMode::Learn,
         [](DriverScene& d) { d.status_answer = std::unexpected(std::string("The TAVO window is not open")); },
         "The TAVO window is not open"},
        {"learn without the right", AssistMode::Learn, [](DriverScene& d) { d.status_answer = json::object(); },
         "Learn mode is not on for this account"},
        {"learn as a text is no right", AssistMode::Learn,
         [](DriverScene& d) { d.status_answer = json{{"learn", "true"}}; }, "Learn mode is not on for this account"},
        {"Escape held before the check", AssistMode::Run,
         [](DriverScene& d) { d.fake.desk.keys.held_script = {true}; }, "Nothing more was typed. Check the chart.",
         "stopped"},
        {"stop asked before the check", AssistMode::Learn, [](DriverScene& d) { d.assist().stop_flag->store(true); },
         "Nothing more was typed. Check the chart.", "stopped"},
    };
    // The row with values under other names shows that keys are compared exactly: "Concern"
    // differs from "concern", and "reason" is not declared by the flow, so nothing usable remains
    // and the pass is refused as if it had been given no values.
    for (const auto& row : rows) {
        DriverScene d;
        // Copied out and handed over again only to attach a context. With visit "v1" present, the
        // checks below can show that the context is used up and that no patient gets stored for
        // that visit.
        const tavo::FlowValues values = d.assist().flow_values.lock()->at("visit");
        d.hand_over(values, tavo::AssistContext{"v1", std::nullopt});
        // Runs after the hand-over, so a row that clears or replaces the values has the last word.
        row.arrange(d);
        d.run(row.mode);
        const auto view = d.view();
        EXPECT_EQ(view.phase, row.phase) << row.name;
        EXPECT_EQ(view.title, "Visit note stopped") << row.name;
        EXPECT_EQ(view.detail, row.detail) << row.name;
        // No body means the service was not asked. Together with the empty screenshot list and the
        // empty pass list, this places the refusal before the patient check.
        EXPECT_TRUE(d.checker->bodies.empty()) << row.name;
        EXPECT_TRUE(d.fake.desk.shots.requests.empty()) << row.name;  // not even a screenshot
        EXPECT_TRUE(d.passes.empty()) << row.name;
        // A refused pass uses its values up as well, so they cannot be typed by a later start.
        EXPECT_TRUE(d.assist().flow_values.lock()->empty()) << row.name;
        EXPECT_TRUE(d.assist().flow_contexts.lock()->empty()) << row.name;
        EXPECT_FALSE(d.assist().running.load()) << row.name;
        EXPECT_FALSE(d.emr().expected_patients.lock()->contains("visit:v1")) << row.name;
    }
}

// A missing learn right refuses only the learn mode. A run with the same answer goes ahead, and
// its session simply has no step model.
TEST_F(Driver, ARunGoesOnWithoutTheModelWhenTheAccountMayNotLearn) {
    status_answer = json{{"learn", false}};
    answer_check(proceed());
    // Four values go in, but "other" is not declared by the flow, so three reach the session, and
    // the log below says "3 value(s)".
    hand_over({{"concern", "Cough"}, {"plan", "Rest"}, {"province", "Ontario"}, {"other", "dropped"}},
              tavo::AssistContext{std::nullopt, tavo::Patient{"Ada Lovelace", std::nullopt, std::nullopt}});
    run(AssistMode::Run);
    ASSERT_EQ(passes, std::vector<std::string>{"replay"});
    // Stops the test here if no session was recorded, because the lines below read through the
    // optional.
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->step_model, nullptr);
    EXPECT_EQ(seen->values, (tavo::FlowValues{{"concern", "Cough"}, {"plan", "Rest"}, {"province", "Ontario"}}));
    EXPECT_EQ(seen->window, emr_window);
    EXPECT_EQ(seen->pid, emr_pid);
    // No EMR is named in the settings of this scene, and the session then carries "other". The
    // learn test below sets one and sees it passed through.
    EXPECT_EQ(seen->emr, "other");
    // The session carries the fingerprint of the title the window had during the check.
    EXPECT_EQ(seen->fingerprint, tavo::assist::title_fingerprint("Chart: Ada Lovelace"));
    // One request in the whole pass, with a null body.
    EXPECT_EQ(status_bodies, std::vector<json>{nullptr});
    EXPECT_EQ(view().phase, "done");
    // The 3 comes from the scene's default result, Done{3, false}; the false selects the text
    // without a saved draft.
    EXPECT_EQ(view().title, "Visit note done · 3 steps");
    EXPECT_EQ(view().detail, "Review the chart before you save it in the EMR.");
    auto lines = assist_lines();
    ASSERT_FALSE(lines.empty());
    // Only the beginning of the window line is fixed here. It is then removed, so that the
    // remaining lines can be compared exactly, in order and without extras.
    EXPECT_TRUE(lines.front().starts_with("assist: window ")) << lines.front();
    lines.erase(lines.begin());
    EXPECT_EQ(lines, (std::vector<std::string>{
                                  "assist: start run visit with 3 value(s)",
                                  "assist: patient check proceed [] (expected: true)",
                                  "assist: run visit -> done: ",
                              }));
    EXPECT_FALSE(assist().running.load());
}

// Follows the expected patient from the context into the request body, and the EMR name from the
// settings into both the session and the body.
TEST_F(Driver, ALearnPassGetsTheModelAndTheBodyTheExpectedPatient) {
    fake.shared().settings.lock()->emr.emr = "oscar";
    const tavo::Patient ada{"Ada Lovelace", "1815-12-10", "9876"};
    hand_over({{"plan", "Rest"}}, tavo::AssistContext{"v1", ada});
    answer_check(proceed());
    // Four steps and a saved draft: the first number shows up in the title, the flag picks the
    // detail text.
    pass_result = learned::Done{4, true};
    run(AssistMode::Learn);
    ASSERT_EQ(passes, std::vector<std::string>{"learn"});
    EXPECT_NE(seen->step_model, nullptr);
    EXPECT_EQ(seen->emr, "oscar");
    // Must be an assertion that ends the test, as the next line reads the first body.
    ASSERT_EQ(checker->bodies.size(), 1u);
    const json& body = checker->bodies[0];
    EXPECT_EQ(body["emr"], "oscar");
    EXPECT_EQ(body["mediaType"], "image/png");
    // The body uses its own key names, and all three fields of the patient have to arrive.
    EXPECT_EQ(body["expectedPatient"], (json{{"name", "Ada Lovelace"}, {"dateOfBirth", "1815-12-10"}, {"healthCard", "9876"}}));
    // Only asks for a real size, without tying the test to the 800 by 600 of the fake picture.
    EXPECT_EQ(body["width"].get<std::uint32_t>() > 0 && body["height"].get<std::uint32_t>() > 0, true);
    EXPECT_EQ(view().detail, "The recipe was saved as a draft for this EMR. Review the chart before you save it.");
    EXPECT_EQ(view().title, "Visit note done · 4 steps");
    EXPECT_EQ(view().mode, "learn");
    // The patient was sent to the service but does not stay on the card, because a finished pass
    // is not a patient stop.
    EXPECT_EQ(view().screenPatient, std::nullopt);
    EXPECT_EQ(view().expectedPatient, std::nullopt);
}

// Two passes on one scene: the first ends in a patient stop and fills the card, the second ends
// otherwise and must empty it. A fresh scene for the second would prove nothing.
TEST_F(Driver, APatientStopKeepsBothPatientsAndEveryOtherEndClearsThem) {
    const tavo::Patient ada{"Ada Lovelace", std::nullopt, std::nullopt};
    hand_over({{"plan", "Rest"}}, tavo::AssistContext{std::nullopt, ada});
    // The title and detail expected below belong to PATIENT_MISMATCH. The answer gives no date of
    // birth or health card, so those two fields are empty in the screen patient, while the
    // confidence of 0.8 is carried over.
    answer_check(json{{"decision", "stop"}, {"stops", {"PATIENT_MISMATCH"}}, {"patient", {{"name", "Grace Hopper"}, {"confidence", 0.8}}}});
    run(AssistMode::Run);
    EXPECT_EQ(view().phase, "stop");
    EXPECT_EQ(view().title, "Different patient");
    EXPECT_EQ(view().detail, "The chart on screen is not this visit's patient. Nothing was typed.");
    EXPECT_EQ(view().screenPatient, (tavo::ScreenPatient{"Grace Hopper", std::nullopt, std::nullopt, 0.8}));
    EXPECT_EQ(view().expectedPatient, ada);
    // Neither replay nor learn started, and the recorded input is empty, which backs the "Nothing
    // was typed" on the card.
    EXPECT_TRUE(passes.empty());
    EXPECT_TRUE(input->events.empty());

    // The same flow without new values: refused, and the patients are gone from the card.
    run(AssistMode::Run);
    // The first pass used the values up although it stopped at the patient, so this second start
    // is refused for want of values.
    EXPECT_EQ(view().detail, no_values);
    EXPECT_EQ(view().screenPatient, std::nullopt);
    EXPECT_EQ(view().expectedPatient, std::nullopt);
}

// The confirmation belongs to the visit and not to the pass: it is kept even when the replay that
// follows fails, so the next pass of that visit can be checked against it.
TEST_F(Driver, AConfirmedPatientIsStoredForTheVisitThoughTheReplayFailed) {
    // The context names a visit but no patient, so there is nobody to compare with, and the
    // scripted answer asks for a confirmation.
    hand_over({{"plan", "Rest"}}, tavo::AssistContext{"v1", std::nullopt});
    answer_check(json{{"decision", "confirm"}, {"patient", {{"name", " Ada Lovelace"}, {"dateOfBirth", "1815-12-10"}, {"confidence", 0.9}}}});
    pass_result = learned::Failed{"anchor missing: Plan"};
    std::vector<std::string> phases;
    // Runs on the second thread while the pass waits. The phase is read before answering, because
    // the answer lets the pass move on and change it. `phases` is looked at only after join(), so
    // the two threads do not touch it at the same time.
    auto answer = answer_question([this, &phases] {
        phases.push_back(view().phase);
        tavo::answer_assist_question(fake.app, true);
    });
    run(AssistMode::Run);
    answer.join();
    EXPECT_EQ(phases, std::vector<std::string>{"confirm"});
    EXPECT_EQ(passes, std::vector<std::string>{"replay"});
    EXPECT_EQ(view().phase, "error");
    // The raw failure "anchor missing: Plan" is turned into a sentence with the name of the box in
    // it.
    EXPECT_EQ(view().detail, "Couldn't find the Plan box in this chart. Nothing was typed.");
    const tavo::Patient confirmed{" Ada Lovelace", "1815-12-10", std::nullopt};  // the name as read
    // Stored under "visit:v1", the key that the refusal test above expects to be absent.
    EXPECT_EQ(emr().expected_patients.lock()->at("visit:v1"), confirmed);
    EXPECT_NE(std::ranges::find(sinks->lines, "assist: patient confirmed by the doctor"), sinks->lines.end());

    // The next pass of the visit checks against the confirmed patient.
    hand_over({{"plan", "Rest"}}, tavo::AssistContext{"v1", std::nullopt});
    answer_check(proceed());
    pass_result = learned::Done{1, false};
    run(AssistMode::Run);
    // One check per pass; the second body is read next.
    ASSERT_EQ(checker->bodies.size(), 2u);
    // The leading space in the name survives the round trip, and the health card that was not read
    // is sent as an explicit null.
    EXPECT_EQ(checker->bodies[1]["expectedPatient"],
              (json{{"name", " Ada Lovelace"}, {"dateOfBirth", "1815-12-10"}, {"healthCard", nullptr}}));
    EXPECT_EQ(view().phase, "done");
}

// A stop while the question is open counts as the answer no: the flow ends as cancelled and the
// patient is not stored for the visit.
TEST_F(Driver, TheTrayStopAnswersTheQuestionAtOnce) {
    hand_over({{"plan", "Rest"}}, tavo::AssistContext{"v1", std::nullopt});
    answer_check(json{{"decision", "confirm"}, {"patient", {{"name", "Ada"}, {"confidence", 0.9}}}});
    // Waits for the question before stopping. A stop requested before the check would end the pass
    // earlier with "Nothing more was typed. Check the chart.", as the refusal table shows.
    auto stop = answer_question([this] { tavo::request_assist_stop(fake.app); });
    const auto started = std::chrono::steady_clock::now();
    run(AssistMode::Run);
    stop.join();
    // The bound is generous for a slow machine yet well under the full wait, so it fails if the
    // stop does not wake the question.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));  // not the 120 s wait
    EXPECT_EQ(view().phase, "stopped");
    EXPECT_EQ(view().title, "Visit note cancelled");
    EXPECT_EQ(view().detail, "Not the right patient. Nothing was typed.");
    EXPECT_TRUE(passes.empty());
    EXPECT_FALSE(emr().expected_patients.lock()->contains("visit:v1"));
    EXPECT_NE(std::ranges::find(sinks->lines, "assist: patient not confirmed"), sinks->lines.end());
}

// Calls the patient check directly, with the hook changing the window between the request and its
// answer. The service says proceed in all rows, so a failed verdict can come only from comparing
// the window before and after.
TEST_F(Driver, TheChartChangingDuringTheCheckEndsBeforeAnyInput) {
    struct Row {
        const char* name;
        std::string before;
        std::function<void(fakes::FakeWindow&)> meanwhile;
        // True where the check must end in Proceed, false where it must report the changed chart.
        bool goes_on;
    } rows[] = {
        {"another chart opened", "Chart: Ada", [](fakes::FakeWindow& w) { w.attributes.title = "Chart: Grace"; }, false},
        {"an empty title stays empty", "", [](fakes::FakeWindow&) {}, true},
        {"a title appears", "", [](fakes::FakeWindow& w) { w.attributes.title = "Chart: Ada"; }, false},
        {"the title goes", "Chart: Ada", [](fakes::FakeWindow& w) { w.attributes.title = ""; }, false},
        {"the window hides", "Chart: Ada", [](fakes::FakeWindow& w) { w.attributes.visible = false; }, false},
        {"nothing changes", "Chart: Ada", [](fakes::FakeWindow&) {}, true},
    };
    // A title that appears or disappears counts as a change just like a different one: from "" to
    // "Chart: Ada" fails, while "" before and after goes on. Hiding the window fails too, although
    // its title is the same.
    for (const auto& row : rows) {
        DriverScene d;
        fakes::FakeWindow& window = d.fake.desk.wins.windows.front();
        window.attributes.title = row.before;
        d.answer_check(proceed());
        // Captures the row and the window by reference; both outlive the check, which runs within
        // this iteration.
        d.checker->on_check = [&] { row.meanwhile(window); };
        // A marker to tell whether the check wrote to it. After Proceed it must hold the
        // fingerprint of the title, and after a failure it must still be 99.
        std::optional<std::uint64_t> fingerprint = 99;
        const auto verdict = tavo::assist::run_patient_check({d.fake.app, d.checker, "other"}, emr_window,
                                                             tavo::Patient{"Ada", std::nullopt, std::nullopt},
                                                             *d.sinks, *d.sinks, fingerprint);
        if (row.goes_on) {
            EXPECT_EQ(verdict, tavo::assist::PatientVerdict(tavo::assist::verdict::Proceed{})) << row.name;
            EXPECT_EQ(fingerprint, tavo::assist::title_fingerprint(row.before)) << row.name;
        } else {
            // This text is the input of the failure mapping, which looks for it; the last part of
            // this test shows the sentence the user gets instead.
            EXPECT_EQ(verdict, tavo::assist::PatientVerdict(tavo::assist::verdict::Failed{
                                   "The chart changed during the patient check; nothing was typed"}))
                << row.name;
            EXPECT_EQ(fingerprint, 99u) << row.name;
            EXPECT_EQ(d.sinks->lines.back(), "assist: the EMR window changed during the patient check") << row.name;
        }
    }
    // Through a whole pass, shown as the mapping says.
    checker->on_check = [this] { fake.desk.wins.windows.front().attributes.title = "Chart: Grace"; };
    answer_check(proceed());
    hand_over({{"plan", "Rest"}}, tavo::AssistContext{std::nullopt, tavo::Patient{"Ada", std::nullopt, std::nullopt}});
    run(AssistMode::Run);
    EXPECT_TRUE(passes.empty());
    EXPECT_EQ(view().detail, "The chart changed while TAVO was checking the patient. Nothing was typed. Start again.");
}

// Goes through the stages in order: the picture, the request, the form of the answer, its
// decision, opening the input, and the pass itself. An answer with a wrong type or without a
// decision is "Unexpected answer", whereas a well-formed but unknown decision such as "maybe" asks
// the user to open the patient's chart.
TEST_F(Driver, FailuresOfTheCheckAndThePass) {
    struct Row {
        const char* name;
        std::function<void(DriverScene&)> arrange;
        std::string detail;
    } rows[] = {
        {"no picture", [](DriverScene& d) { d.fake.desk.shots.pictures.clear(); }, "Stopped: Could not check the patient: "},
        {"the request fails", [](DriverScene& d) { d.checker->answers = {std::unexpected(std::string("Request timed out"))}; },
         "Stopped: Could not check the patient: Request timed out"},
        {"a mistyped answer", [](DriverScene& d) { d.checker->answers = {json{{"decision", "proceed"}, {"stops", "none"}}}; },
         "Stopped: Could not check the patient: Unexpected answer"},
        {"no decision", [](DriverScene& d) { d.checker->answers = {json{{"stops", json::array()}}}; },
         "Stopped: Could not check the patient: Unexpected answer"},
        {"a decision outside the three", [](DriverScene& d) { d.checker->answers = {json{{"decision", "maybe"}}}; },
         "Open the patient's chart so the name and date of birth are visible, then try again."},
        {"the input cannot open", [](DriverScene& d) { d.input_error = "no XTest"; }, "Stopped: no XTest"},
        {"the pass throws", [](DriverScene& d) { d.during_pass = [](auto&) { throw std::runtime_error("broken"); }; },
         "Stopped: broken"},
    };
    for (const auto& row : rows) {
        DriverScene d;
        d.hand_over({{"plan", "Rest"}}, tavo::AssistContext{std::nullopt, tavo::Patient{"Ada", std::nullopt, std::nullopt}});
        // Queued before the row is arranged. Rows about the answer replace it, and rows about the
        // input or the pass keep it, so that they get past the check.
        d.answer_check(proceed());
        row.arrange(d);
        d.run(AssistMode::Run);
        // Compares only the beginning, because the row without a picture leaves the reason after
        // the colon open.
        EXPECT_TRUE(d.view().detail.starts_with(row.detail)) << row.name << ": " << d.view().detail;
        // Holds for the row that throws too: the exception ends as a failure on the card, and the
        // flag is cleared.
        EXPECT_FALSE(d.assist().running.load()) << row.name;
        EXPECT_TRUE(d.assist().flow_values.lock()->empty()) << row.name;
    }
}

// Pins how internal failure texts become what the user reads. A text that matches no row is shown
// after "Stopped: ", so an unknown failure still reaches the user.
TEST(AssistFailureMapping, FirstMatchingRow) {
    // Parts of the text are carried over: "Plan" from the missing anchor, and 60 from "Stopped
    // after 60 actions", which becomes "Stopped after 60 steps." The sentence about a missing
    // recipe passes unchanged only in its full form; the shorter "No recipe. Use Learn first" gets
    // the prefix. An empty text leaves the prefix alone.
    const std::pair<const char*, const char*> rows[] = {
        {"anchor missing: Plan", "Couldn't find the Plan box in this chart. Nothing was typed."},
        {"Another window stayed in front of the EMR for 3 s", "Another window came in front of the EMR. Nothing was typed."},
        {"A forbidden control was asked for; the recipe was not saved",
         "That step would have pressed Save or Send, so it stopped."},
        {"The EMR window changed", "The EMR window changed, maybe to another chart. Nothing more was typed."},
        {"The chart changed during the patient check; nothing was typed",
         "The chart changed while TAVO was checking the patient. Nothing was typed. Start again."},
        {"A recipe step would press Enter outside a list; nothing more was typed",
         "A saved step would press Enter in the chart, so it stopped. Nothing more was typed."},
        {"Stopped after 60 actions", "Stopped after 60 steps."},
        {"No Visit note recipe for this EMR yet. Use Learn first.", "No Visit note recipe for this EMR yet. Use Learn first."},
        {"No recipe. Use Learn first", "Stopped: No recipe. Use Learn first"},
        {"anchor Missing: Plan", "Stopped: anchor Missing: Plan"},  // byte for byte
        {"", "Stopped: "},
    };
    for (const auto& [text, shown] : rows) EXPECT_EQ(tavo::assist::failure_detail(text), shown) << text;
}

// Error and Failed share phase and title but differ in detail: the text of an Error is shown as it
// is, while that of a Failed goes through the failure mapping, so "60 actions" turns into "60
// steps". A PatientStop brings its own title and detail, and the name of the flow does not appear.
TEST(AssistOutcomeView, Table) {
    using tavo::assist::EndView;
    const std::pair<tavo::assist::AssistOutcome, EndView> rows[] = {
        {outcome::Error{"x"}, {"error", "Flow stopped", "x"}},
        {outcome::Done{2, true}, {"done", "Flow done · 2 steps", "The recipe was saved as a draft for this EMR. Review the chart before you save it."}},
        {outcome::Done{0, false}, {"done", "Flow done · 0 steps", "Review the chart before you save it in the EMR."}},
        {outcome::Stopped{}, {"stopped", "Flow stopped", "Nothing more was typed. Check the chart."}},
        {outcome::Failed{"Stopped after 60 actions"}, {"error", "Flow stopped", "Stopped after 60 steps."}},
        {outcome::PatientStop{"T", "D"}, {"stop", "T", "D"}},
        {outcome::NotConfirmed{}, {"stopped", "Flow cancelled", "Not the right patient. Nothing was typed."}},
    };
    for (const auto& [result, shown] : rows) EXPECT_EQ(tavo::assist::outcome_view("Flow", result), shown) << shown.title;
}

}  // namespace
}  // namespace assist_test
