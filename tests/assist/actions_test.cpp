// The card's buttons: starting a run or learning pass, the patient answers, stop, close and
// resize; and the engine's answers by id.
#include <gtest/gtest.h>

#include "assist/assist_requests.h"
#include "assist/assist_run.h"
#include "assist/assist_window.h"
#include "assist/flows.h"
#include "assist_fixture.h"
#include "emr/emr_state.h"
#include "platform/reply_slots.h"

namespace assist_test {
namespace {

// Caches a single flow, visit-basics, because a start is taken only for a flow id found in the
// cache; tests that start a run or a learning pass depend on it.
struct Actions : AssistFixture {
    void SetUp() override {
        assist().flows_cache.set(tavo::FlowsCache{"other", {{"visit-basics", "Visit basics", {}, {"plan"}, {}}}});
    }
    std::string status() { return fake->shared().status.get(); }
    // Files a patient question as the patient check does; the receiver gets the answer.
    platform::OneShotReceiver<bool> ask() {
        auto [sender, receiver] = platform::make_one_shot<bool>();
        assist().pending_question.set(std::move(sender));
        // The receiver is a structured binding, which a return statement does not move by itself,
        // so the move is written out.
        return std::move(receiver);
    }
};

// Threads are caught and not started, so the first pass is still marked as running when the second
// start arrives. That makes the overlap certain without any real timing.
TEST_F(Actions, TwoRunsStartOneThreadAndTheSecondSaysSo) {
    // A stop request left over from before would end the new pass at once; setting it here shows
    // that the start clears it.
    assist().stop_flag->store(true);
    ASSERT_TRUE(act("run", "visit-basics").has_value());
    ASSERT_TRUE(act("learn", "visit-basics").has_value());
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads[0].name, "emr-assist");
    EXPECT_TRUE(assist().running.load());
    EXPECT_FALSE(assist().stop_flag->load()) << "a start clears the stop request";
    EXPECT_EQ(status(), "EMR Assist is already running");
    // The notice is a timed one: four seconds on the fake's clock are enough for it to be gone.
    fake->advance(std::chrono::seconds(4));
    EXPECT_EQ(status(), "");
    EXPECT_TRUE(emitted().empty()) << "the start leaves the view to the driver";

    // The pass finds no EMR window and ends at once; the next start is taken.
    run_thread(0);
    EXPECT_FALSE(assist().running.load());
    ASSERT_FALSE(assist_lines().empty());
    EXPECT_EQ(assist_lines().back(), "assist: run visit-basics -> error: Click your EMR chart first, then start again");
    ASSERT_TRUE(act("learn", "visit-basics").has_value());
    EXPECT_EQ(threads.size(), 2u);
}

// Each row breaks one condition of a start: the value, the cached id, the caller's label or the
// action name. Ids and labels must match exactly, so "Visit-Basics" and "emr-assist-2" are both
// turned away.
TEST_F(Actions, StartsThatDoNothing) {
    struct Row {
        const char* name;
        std::string action;
        std::optional<std::string> value;
        std::string caller;
    };
    const std::vector<Row> rows{
        {"no value", "run", std::nullopt, "emr-assist"},
        {"a flow not in the cache", "learn", "intake", "emr-assist"},
        {"an id that differs in case", "run", "Visit-Basics", "emr-assist"},
        {"another window", "run", "visit-basics", "emr-review"},
        {"a label that only starts alike", "run", "visit-basics", "emr-assist-2"},
        {"an unknown action", "go", "visit-basics", "emr-assist"},
    };
    for (const auto& row : rows) {
        auto reply = act(row.action, row.value, row.caller);
        // The permission table refuses other windows before the body; either way nothing runs.
        if (reply) {
            EXPECT_TRUE(reply->is_null()) << row.name;
        }
        EXPECT_TRUE(threads.empty()) << row.name;
        EXPECT_FALSE(assist().running.load()) << row.name;
    }
    // The body itself checks the caller too.
    tavo::handle_assist_action(app(), "main", "run", std::string("visit-basics"));
    EXPECT_TRUE(threads.empty());
}

// The running mark is set for a start whose thread then fails. Were it left set, each later start
// would be answered as already running, so the test starts again once threads are allowed.
TEST_F(Actions, AThreadThatCannotStartClearsRunning) {
    refuse_threads = "Resource temporarily unavailable";
    ASSERT_TRUE(act("run", "visit-basics").has_value());
    EXPECT_FALSE(assist().running.load());
    EXPECT_EQ(assist_lines(), std::vector<std::string>{"assist: could not start: Resource temporarily unavailable"});
    EXPECT_EQ(status(), "EMR Assist could not start");
    refuse_threads.reset();
    ASSERT_TRUE(act("run", "visit-basics").has_value());
    EXPECT_EQ(threads.size(), 1u);
}

// Stop does two things: it answers a waiting question with false, as cancel does, and it also
// raises the stop flag and logs a line. Confirm and cancel leave the flag alone.
TEST_F(Actions, PatientAnswersAndStop) {
    struct Row {
        std::string action;
        std::optional<bool> answer;  // what the waiting question receives
        bool stop_requested;
    };
    const std::vector<Row> rows{{"confirm", true, false}, {"cancel", false, false}, {"stop", false, true}};
    for (const auto& row : rows) {
        assist().running.store(true);
        assist().stop_flag->store(false);
        // Lines from the previous row are dropped so that the count below belongs to this action
        // only.
        fake->forget_lines();
        auto receiver = ask();
        ASSERT_TRUE(act(row.action).has_value());
        // A wait of zero is enough because the answer is sent within the action call itself.
        auto got = receiver.wait_for(std::chrono::seconds(0));
        ASSERT_TRUE(got.has_value()) << row.action;
        EXPECT_EQ(*got, *row.answer) << row.action;
        // The question is taken out when it is answered, so a second click finds nothing left to
        // answer.
        EXPECT_FALSE(assist().pending_question.lock()->has_value()) << row.action;
        EXPECT_EQ(assist().stop_flag->load(), row.stop_requested) << row.action;
        EXPECT_EQ(assist_lines().size(), row.stop_requested ? 1u : 0u) << row.action;
    }
    // Without a question nothing is answered; stop while nothing runs changes and logs nothing.
    assist().running.store(false);
    assist().stop_flag->store(false);
    fake->forget_lines();
    ASSERT_TRUE(act("confirm").has_value());
    ASSERT_TRUE(act("stop").has_value());
    EXPECT_FALSE(assist().stop_flag->load());
    EXPECT_TRUE(assist_lines().empty());
    // A question whose waiter is gone takes the answer quietly.
    { auto gone = ask(); }
    ASSERT_TRUE(act("confirm").has_value());
    EXPECT_FALSE(assist().pending_question.lock()->has_value());
}

TEST_F(Actions, StopRequestWhileRunningIsLoggedOnce) {
    assist().running.store(true);
    tavo::request_assist_stop(app());
    EXPECT_TRUE(assist().stop_flag->load());
    EXPECT_EQ(assist_lines(), std::vector<std::string>{"assist: stop requested"});
}

// Closing only hides the card and marks the view closed. It is not a stop: the pass keeps its
// running mark and no stop is requested.
TEST_F(Actions, CloseWhileRunningHidesTheCardWithoutAView) {
    assist().running.store(true);
    // Written straight into the record, so this change sends no event and the empty event list
    // below speaks for the close alone.
    assist().view.lock()->phase = "working";
    ASSERT_TRUE(fw().show_without_activation("emr-assist").has_value());
    ASSERT_TRUE(act("close").has_value());
    EXPECT_EQ(view().phase, "closed");
    EXPECT_EQ(fw().window_visible("emr-assist"), false);
    EXPECT_TRUE(emitted().empty());
    EXPECT_TRUE(assist().running.load()) << "the pass goes on";
    EXPECT_FALSE(assist().stop_flag->load());
}

// The whole text must be one finite number, which is then held between 80 and 600: "1000" becomes
// 600, "10" and "-5" become 80. Blanks around it, hexadecimal, a doubled sign, infinities, NaN and
// the overflowing "1e999" change nothing. A single leading plus is accepted.
TEST_F(Actions, ResizeTakesFiniteNumbersClampedAndPlacesTheCardAgain) {
    fw().monitor_list = {{"screen", {0, 0, 1920, 1080}, {0, 0, 1920, 1050}, 1, true}};
    struct Row {
        std::string value;
        std::optional<double> height;  // none: nothing happens
    };
    const std::vector<Row> rows{
        {"1000", 600}, {"10", 80},    {"245.5", 245.5}, {"+300", 300},  {"-5", 80},    {"1e2", 100},
        {"", {}},      {" 90", {}},   {"90 ", {}},      {"abc", {}},    {"1e999", {}}, {"NaN", {}},
        {"nan", {}},   {"inf", {}},   {"-inf", {}},     {"+-5", {}},    {"++5", {}},   {"0x10", {}},
        {"+", {}},
    };
    for (const auto& row : rows) {
        // A size of 1 by 1 lies below the smallest height a resize can give, so an ignored value
        // is told apart from one that was clamped.
        fw().set_window_size("emr-assist", 1, 1);
        const std::size_t moves = fw().moves().size();
        ASSERT_TRUE(act("resize", row.value).has_value()) << row.value;
        const auto spec = fw().windows().at("emr-assist");
        if (!row.height) {
            EXPECT_EQ(spec.height, 1) << row.value;
            EXPECT_EQ(fw().moves().size(), moves) << row.value;
            continue;
        }
        EXPECT_EQ(spec.width, 360) << row.value;
        EXPECT_EQ(spec.height, *row.height) << row.value;
        // An accepted height also places the card again, exactly once, since its position depends
        // on its size.
        EXPECT_EQ(fw().moves().size(), moves + 1) << row.value;
    }
    EXPECT_EQ(tavo::assist_card_height("1000"), 600);
    // No value, or no card: nothing.
    const std::size_t moves = fw().moves().size();
    ASSERT_TRUE(act("resize").has_value());
    // With the window gone a valid height must neither fail the action nor record a move.
    fw().remove_window("emr-assist");
    ASSERT_TRUE(act("resize", "200").has_value());
    EXPECT_EQ(fw().moves().size(), moves);
}

// An answer counts as success only when "ok" is the boolean true; the text "true" gives the
// general failure. Error text is passed on only when it is a string. An answer from another window
// leaves the slot waiting.
TEST_F(Actions, EngineAnswersReachTheirRequestsByIdOnlyFromMain) {
    // Ids count from 1 whatever Send to EMR's counter holds.
    fake->fw.states().manage(std::make_unique<tavo::EmrState>());
    tavo::state<tavo::EmrState>(app()).next_request_id.store(40);
    auto& slots = assist().pending_replies;
    struct Row {
        const char* name;
        std::string caller;
        json event;
        std::string expected;  // "none" when the slot stays waiting
    };
    const std::vector<Row> rows{
        {"result", "main", {{"ok", true}, {"result", {{"learn", true}}}}, R"({"learn":true})"},
        {"ok without result", "main", {{"ok", true}}, "null"},
        {"error text", "main", {{"ok", false}, {"error", "TAVO API 500"}}, "error: TAVO API 500"},
        {"ok as text", "main", {{"ok", "true"}, {"result", 1}}, "error: request failed"},
        {"error not text", "main", {{"ok", false}, {"error", 5}}, "error: request failed"},
        {"another window", "emr-assist", {{"ok", true}}, "none"},
    };
    for (const auto& row : rows) {
        // The id is drawn and its slot filed before the event is handled, the order a real request
        // needs, since an answer with no slot reaches nobody.
        const std::uint64_t id = assist().next_request_id.fetch_add(1);
        auto waiter = slots.file(id);
        json event = row.event;
        event["id"] = id;
        tavo::handle_assist_event(app(), row.caller, event);
        auto got = waiter.wait_for(std::chrono::seconds(0));
        std::string seen = "none";
        // Three outcomes become one string: nothing yet stays "none", a result becomes its JSON
        // text, and a failure gets the "error: " prefix.
        if (got) seen = *got ? (*got)->dump() : "error: " + got->error();
        EXPECT_EQ(seen, row.expected) << row.name;
    }
    // Ids that are not non-negative integers answer nothing.
    for (json id : {json(-5), json(5.5), json("5"), json(nullptr)}) {
        // Slot 5 is the one that a lenient reading would hit: 5.5 cut to a whole number, "5"
        // converted, or -5 without its sign.
        auto waiter = slots.file(5);
        tavo::handle_assist_event(app(), "main", {{"id", id}, {"ok", true}});
        EXPECT_FALSE(waiter.wait_for(std::chrono::seconds(0)).has_value()) << id.dump();
    }
    // The six rows above drew their ids from Assist's own counter, so the other one still holds
    // 40.
    EXPECT_EQ(tavo::state<tavo::EmrState>(app()).next_request_id.load(), 40u);
}

TEST_F(Actions, TheFirstRequestHasIdOneAndTheAssistHook) {
    fake->fw.states().manage(std::make_unique<tavo::EmrState>());
    tavo::state<tavo::EmrState>(app()).next_request_id.store(9);
    // The fixture answers from inside the script evaluation, so this has to be queued before the
    // request; with an empty queue the request would get no answer.
    answers.push_back(ok({{"learn", false}}));
    auto reply = tavo::assist_bridge_request(app(), "status", nullptr, tavo::assist_status_timeout);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(*reply, (json{{"learn", false}}));
    ASSERT_EQ(fw().evals().size(), 1u);
    EXPECT_EQ(fw().evals()[0].window, "main");
    // The JSON object keeps its keys in alphabetical order, which makes this exact text stable:
    // body, id, type. A missing body is sent as null.
    EXPECT_EQ(fw().evals()[0].script,
              R"(window.__tavoAssist?window.__tavoAssist.command({"body":null,"id":1,"type":"status"}):0)");
}

}  // namespace
}  // namespace assist_test
