// Requests to the page engine and their answers by id: Send to EMR's and EMR Assist's
// channels, the script handed to `main`, the answer rules, deadlines and slot removal.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "assist/assist_commands.h"
#include "assist/assist_requests.h"
#include "assist/assist_state.h"
#include "emr/emr_state.h"
#include "emr/engine_answers.h"
#include "emr/engine_requests.h"
#include "fakes/fake_desktop.h"
#include "fakes/fake_framework.h"

namespace tavo {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// The id in a script handed to the page, read back from its request object.
std::uint64_t script_id(const std::string& script) {
    // The marker ".command(" is nine characters long, so the JSON starts at open + 9. The end is
    // searched from the back, so the same characters inside the request's own text cannot cut it
    // short. A script carrying {"body":null,"id":2,"type":"visit"} gives 2.
    auto open = script.find(".command(");
    auto close = script.rfind("):0");
    return json::parse(script.substr(open + 9, close - open - 9)).at("id").get<std::uint64_t>();
}

// Holds the state of both channels and a fake `main` window, because a request is refused when
// there is no such window to take its script.
struct EngineRequests : ::testing::Test {
    fakes::FakeFramework fw;
    fakes::FakeDesktop desk;
    App app{&fw, &desk};

    void SetUp() override {
        fw.states().manage(std::make_unique<EmrState>());
        fw.states().manage(std::make_unique<AssistState>());
        platform::WindowSpec main;
        main.label = "main";
        ASSERT_TRUE(fw.create_window(main).has_value());
    }

    // Runs `request` on a worker thread, as the callers do, while this thread serves the
    // main thread's queue.
    BridgeReply on_worker(std::function<BridgeReply()> request) {
        // The request blocks its thread until it has a reply, and handing over the script needs
        // the main thread's queue to be served. Calling it directly here would leave nobody to run
        // that queue, so this thread keeps running posted work in steps of 1 ms until the reply is
        // ready.
        std::promise<BridgeReply> done;
        auto result = done.get_future();
        std::thread worker([&] { done.set_value(request()); });
        while (result.wait_for(1ms) != std::future_status::ready) fw.run_posted();
        // Joining before returning matters because the worker uses the promise and the request by
        // reference.
        worker.join();
        return result.get();
    }

    // With the default timeout of 0 a request that gets no answer fails without a real wait, which
    // keeps the tests of missing answers fast.
    BridgeReply emr(std::string_view type, json body, std::uint64_t timeout = 0) {
        // The type is copied only as a view, which is enough because on_worker does not return
        // before the request has finished.
        return on_worker([=, this] { return emr_bridge_request(app, type, body, timeout); });
    }

    // The page answers each script with `event` (its id filled in) as soon as it is handed over.
    void page_answers(std::function<json(std::uint64_t id)> event, std::string label = "main") {
        // The hook stays installed after this function returns, so it keeps its own copies of the
        // event maker and the label. The answer is delivered while the script is being handed
        // over, so it can arrive before the request starts to wait.
        fw.on_eval = [this, event, label](const fakes::FakeFramework::Eval& eval) {
            emr_event_command(app, label, event(script_id(eval.script)));
        };
    }

    // The prefix keeps a success and a failure apart even when the error text is empty, which
    // reads as "error " with nothing after it.
    std::string reply_text(const BridgeReply& reply) { return reply ? "ok " + reply->dump() : "error " + reply.error(); }
};

TEST_F(EngineRequests, IdsCountFromOneAndTheRequestIsCompactWithSortedKeys) {
    // No page hook is set, so both requests run out of time, but each has still used up an id. The
    // body names sections before image, while the script below has them sorted.
    ASSERT_EQ(reply_text(emr("locate", json{{"sections", json::array({{{"key", "plan"}, {"label", "Plan"}}})}, {"image", "x"}})),
              "error TAVO did not answer");
    ASSERT_EQ(reply_text(emr("visit", nullptr)), "error TAVO did not answer");
    auto evals = fw.evals();
    ASSERT_EQ(evals.size(), 2u);
    EXPECT_EQ(evals[0].window, "main");
    // The test on the hook makes the script evaluate to 0, instead of throwing, in a page that has
    // not defined it.
    EXPECT_EQ(evals[0].script,
              R"(window.__tavoEmr?window.__tavoEmr.command({"body":{"image":"x","sections":[{"key":"plan","label":"Plan"}]},"id":1,"type":"locate"}):0)");
    EXPECT_EQ(evals[1].script, R"(window.__tavoEmr?window.__tavoEmr.command({"body":null,"id":2,"type":"visit"}):0)");
}

// Two Send to EMR requests go first, so a shared counter would give the Assist request id 3
// instead of 1.
TEST_F(EngineRequests, AssistHasItsOwnHookAndCounter) {
    (void)emr("visit", nullptr);
    (void)emr("visit", nullptr);
    auto reply = on_worker([this] { return assist_bridge_request(app, "status", nullptr, 0); });
    EXPECT_EQ(reply_text(reply), "error TAVO did not answer");
    EXPECT_EQ(fw.evals().back().script,
              R"(window.__tavoAssist?window.__tavoAssist.command({"body":null,"id":1,"type":"status"}):0)");
}

TEST_F(EngineRequests, TextThatIsNotUtf8IsReplacedNotThrownOn) {
    (void)emr("verify", json{{"label", std::string("Na\xffme")}});
    // The byte 0xFF is never valid in UTF-8. It must come out as the replacement character, EF BF
    // BD in bytes, since the JSON library's default is to throw on such text.
    EXPECT_NE(fw.evals().at(0).script.find("Na\xEF\xBF\xBDme"), std::string::npos);
}

TEST_F(EngineRequests, WithoutTheMainWindowNoIdIsTaken) {
    fakes::FakeFramework bare;
    bare.states().manage(std::make_unique<EmrState>());
    App lone{&bare, &desk};
    std::promise<BridgeReply> done;
    auto result = done.get_future();
    // on_worker cannot be used here because it serves the queue of the fixture's framework, while
    // this request posts to `bare`.
    std::thread worker([&] { done.set_value(emr_bridge_request(lone, "visit", nullptr, 8)); });
    while (result.wait_for(1ms) != std::future_status::ready) bare.run_posted();
    worker.join();
    EXPECT_EQ(reply_text(result.get()), "error Open TAVO and sign in first");
    EXPECT_TRUE(bare.evals().empty());
    // The counter still stands at its first value, so the next request that does go out gets id 1.
    EXPECT_EQ(state<EmrState>(lone).next_request_id.load(), 1u);
}

TEST_F(EngineRequests, AnswersAreReadByTheRules) {
    struct Case {
        const char* name;
        json event;  // without its id
        std::string want;
    };
    // Only a true boolean counts as success, so "true" and 1 both fail even with a result present.
    // A failure passes on its error if that is text, even empty text; otherwise the general
    // message is used.
    const std::vector<Case> cases = {
        {"result", {{"ok", true}, {"result", {{"decision", "proceed"}}}}, R"(ok {"decision":"proceed"})"},
        {"no result is null", {{"ok", true}}, "ok null"},
        {"null result", {{"ok", true}, {"result", nullptr}}, "ok null"},
        {"error text", {{"ok", false}, {"error", "Sign in to TAVO first"}}, "error Sign in to TAVO first"},
        {"empty error stays empty", {{"ok", false}, {"error", ""}}, "error "},
        {"ok as text", {{"ok", "true"}, {"result", 1}}, "error request failed"},
        {"ok as number", {{"ok", 1}, {"result", 1}}, "error request failed"},
        {"error not text", {{"ok", false}, {"error", 5}}, "error request failed"},
        {"nothing but the id", json::object(), "error request failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Capturing the row by reference is fine because the request ends within this pass of the
        // loop and the next pass replaces the hook.
        page_answers([&](std::uint64_t id) {
            json event = c.event;
            event["id"] = id;
            return event;
        });
        EXPECT_EQ(reply_text(emr("verify", json::object(), 60)), c.want);
    }
}

// A failed request is not the same as an ignored answer: these events must leave the request
// waiting, so it ends with the timeout text and not with "request failed" or "ok null".
TEST_F(EngineRequests, UnusableAnswersChangeNothing) {
    struct Case {
        const char* name;
        std::string label;
        std::function<json(std::uint64_t)> event;
    };
    // Ids keep counting across the rows, so the second row sends 2.5 for request 2 and the sixth
    // sends 106 for request 6. The first row converts to a signed type before negating, because
    // negating an unsigned id would wrap to a huge positive number. The last row is a correct
    // answer in every respect except the window it comes from.
    const std::vector<Case> cases = {
        {"negative id", "main", [](std::uint64_t id) { return json{{"id", -static_cast<std::int64_t>(id)}, {"ok", true}}; }},
        {"fractional id", "main", [](std::uint64_t id) { return json{{"id", static_cast<double>(id) + 0.5}, {"ok", true}}; }},
        {"id as text", "main", [](std::uint64_t id) { return json{{"id", std::to_string(id)}, {"ok", true}}; }},
        {"no id", "main", [](std::uint64_t) { return json{{"ok", true}}; }},
        {"not an object", "main", [](std::uint64_t id) { return json::array({id, true}); }},
        {"another id", "main", [](std::uint64_t id) { return json{{"id", id + 100}, {"ok", true}}; }},
        {"from the review window", "emr-review", [](std::uint64_t id) { return json{{"id", id}, {"ok", true}}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        page_answers(c.event, c.label);
        EXPECT_EQ(reply_text(emr("visit", nullptr)), "error TAVO did not answer");
    }
}

// Takes the three endings in turn, with ids 1, 2 and 3: an answer, a timeout and a script the page
// did not take. A slot left behind in any of them would stay in the map with nobody waiting for
// it.
TEST_F(EngineRequests, TheSlotIsRemovedOnEveryWayOut) {
    auto& replies = state<EmrState>(app).pending_replies;
    page_answers([](std::uint64_t id) { return json{{"id", id}, {"ok", true}, {"result", 7}}; });
    EXPECT_EQ(reply_text(emr("visit", nullptr, 8)), "ok 7");
    EXPECT_FALSE(replies.contains(1));

    fw.on_eval = nullptr;
    EXPECT_EQ(reply_text(emr("visit", nullptr)), "error TAVO did not answer");
    EXPECT_FALSE(replies.contains(2));
    // The late answer finds nobody waiting and changes nothing.
    emr_event_command(app, "main", json{{"id", 2}, {"ok", true}, {"result", 1}});
    EXPECT_FALSE(replies.contains(2));

    // A page that did not take the script is refused like a page that is not the web app.
    fw.eval_error = "no window `main`";
    EXPECT_EQ(reply_text(emr("visit", nullptr, 8)), "error Open TAVO and sign in first");
    EXPECT_FALSE(replies.contains(3));
}

TEST_F(EngineRequests, AnswersFromTheMainThreadReachTheirWaitersByIdInAnyOrder) {
    std::promise<BridgeReply> first_done, second_done;
    auto first = first_done.get_future();
    auto second = second_done.get_future();
    std::thread a([&] { first_done.set_value(emr_bridge_request(app, "visit", nullptr, 60)); });
    while (fw.evals().size() < 1) fw.run_posted();
    // The second request starts only after the first script has been handed over, which fixes the
    // ids: visit is 1 and locate is 2.
    std::thread b([&] { second_done.set_value(emr_bridge_request(app, "locate", json::object(), 60)); });
    while (fw.evals().size() < 2) fw.run_posted();

    // The engine answers the second request first; each waiter gets its own.
    emr_event_command(app, "main", json{{"id", 2}, {"ok", false}, {"error", "TAVO API 500"}});
    EXPECT_EQ(reply_text(second.get()), "error TAVO API 500");
    // A wait of zero only looks at the state: the first request must still be open after the other
    // one was answered with an error.
    EXPECT_EQ(first.wait_for(0ms), std::future_status::timeout);
    emr_event_command(app, "main", json{{"id", 1}, {"ok", true}, {"result", {{"visitId", "v"}}}});
    EXPECT_EQ(reply_text(first.get()), R"(ok {"visitId":"v"})");
    a.join();
    b.join();
}

TEST_F(EngineRequests, AssistAnswersGoToAssistSlotsOnly) {
    // Both commands get the same id, and the Send to EMR answer goes first. If the channels shared
    // their slots, the reply would be "emr".
    fw.on_eval = [this](const fakes::FakeFramework::Eval& eval) {
        const auto id = script_id(eval.script);
        // Send to EMR's command does not reach Assist's requests, whatever their ids.
        emr_event_command(app, "main", json{{"id", id}, {"ok", true}, {"result", "emr"}});
        handle_assist_event(app, "main", json{{"id", id}, {"ok", true}, {"result", "assist"}});
    };
    // The timeout is 0, yet the reply is a success: an answer that came during the handover is
    // taken even when no waiting time is allowed.
    auto reply = on_worker([this] { return assist_bridge_request(app, "flows", json{{"emr", "oscar"}}, 0); });
    EXPECT_EQ(reply_text(reply), R"(ok "assist")");
}

}  // namespace
}  // namespace tavo
