// The flows answer as read and checked, and the loader that fills the card's pick list: the
// cache per EMR product, the outcomes in the view, and a loader that finishes too late.
#include <gtest/gtest.h>

#include "assist/assist_window.h"
#include "assist/flows.h"
#include "assist_fixture.h"
#include "shell/app_state.h"

namespace assist_test {
namespace {

using tavo::AssistMode;
using tavo::Flow;

// The three marks are the hyphen, the underscore and the dot. The accented row ends in two UTF-8
// bytes outside ASCII, so an accented letter does not count as a letter. A length of 60 still
// passes and 61 does not.
TEST(AssistIds, LettersDigitsAndThreeMarksUpToSixtyCharacters) {
    struct Row {
        std::string text;
        bool valid;
    };
    const std::vector<Row> rows{
        {"visit-basics_2.v1", true}, {std::string(60, 'a'), true}, {std::string(61, 'a'), false},
        {"", false},                 {"two words", false},         {"caf\xc3\xa9", false},
        {"a/b", false},              {"{plan}", false},
    };
    for (const auto& row : rows) EXPECT_EQ(tavo::is_valid_assist_id(row.text), row.valid) << row.text;
}

// One unreadable element makes the whole answer unreadable, even next to a good one; leaving out
// single flows is the work of checked_flows. Types are not converted: the number 7 is no id and
// null is no name.
TEST(FlowsAnswer, EveryElementMustBeReadableWithExactTypes) {
    const json good = flow_json("a", "A", {"plan"});
    struct Row {
        const char* name;
        json answer;
        bool readable;
    };
    // Both helpers change a copy of good, so a row's flow differs from a readable one in a single
    // key and the result can be traced to it.
    auto with = [&](const char* key, json value) {
        json flow = good;
        flow[key] = std::move(value);
        return flow;
    };
    auto without = [&](const char* key) {
        json flow = good;
        flow.erase(key);
        return flow;
    };
    // The JSON library turns a brace list of pairs that begin with a string into an object. The
    // explicit json::array calls make sure that the lists around such objects stay arrays.
    const std::vector<Row> rows{
        {"valid, unknown keys ignored", json::array({with("extra", 1)}), true},
        {"empty list", json::array(), true},
        {"not an array", json::object(), false},
        {"element not an object", json::array({good, "flow"}), false},
        {"missing id", json::array({good, without("id")}), false},
        {"missing name", json::array({without("name")}), false},
        {"missing fields", json::array({without("fields")}), false},
        {"missing placeholders", json::array({good, without("placeholders")}), false},
        {"id a number", json::array({with("id", 7)}), false},
        {"name null", json::array({with("name", nullptr)}), false},
        {"fields with a number", json::array({with("fields", json::array({"a", 1}))}), false},
        {"placeholders a string", json::array({with("placeholders", "plan")}), false},
        {"selects not an array", json::array({with("selects", json::object())}), false},
        {"select without label", json::array({with("selects", json::array({{{"placeholder", "s"}}}))}), false},
        {"select label a number", json::array({with("selects", json::array({{{"placeholder", "s"}, {"label", 2}}}))}),
         false},
    };
    for (const auto& row : rows) EXPECT_EQ(tavo::read_flows_answer(row.answer).has_value(), row.readable) << row.name;

    auto read = tavo::read_flows_answer(json::array(
        {good, with("selects", json::array({{{"placeholder", "specialty"}, {"label", "Specialty"}, {"x", 0}}}))}));
    // An ASSERT and not an EXPECT, because the lines below dereference the result.
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ((*read)[0], (Flow{"a", "A", {"Reason"}, {"plan"}, {}}));
    EXPECT_EQ((*read)[1].selects, (std::vector<tavo::SelectField>{{"specialty", "Specialty"}}));
    // The joined list has the plain placeholders first and those of the selects after them.
    EXPECT_EQ(tavo::flow_placeholders((*read)[1]), (std::vector<std::string>{"plan", "specialty"}));
}

TEST(FlowsChecks, FlowsThatCannotBeOfferedAreDroppedInOrder) {
    auto flow = [](std::string id, std::string name, std::vector<std::string> placeholders,
                   std::vector<tavo::SelectField> selects = {}) {
        return Flow{std::move(id), std::move(name), {}, std::move(placeholders), std::move(selects)};
    };
    // A bad field costs the whole flow and not just that field: "twice" names plan both as a plain
    // placeholder and as a drop-down, and "odd-select" has an empty placeholder. The long id is
    // one character over the limit.
    std::vector<Flow> flows{
        flow("first", "First", {"a"}),
        flow("second_2.b-c", "Second", {}),
        flow("first", "Repeats the first id", {}),
        flow(std::string(61, 'x'), "Long id", {}),
        flow("with space", "Space", {}),
        flow("caf\xc3\xa9", "Accent", {}),
        flow("blank", "   ", {}),
        flow("odd-placeholder", "Odd", {"has space"}),
        flow("twice", "Twice", {"plan"}, {{"plan", "Plan"}}),
        flow("odd-select", "Odd select", {}, {{"", "Empty"}}),
    };
    std::vector<std::string> kept;
    // The name is joined to the id to show which of the two flows called "first" was kept: the
    // earlier one.
    for (const Flow& f : tavo::checked_flows(flows)) kept.push_back(f.id + "/" + f.name);
    EXPECT_EQ(kept, (std::vector<std::string>{"first/First", "second_2.b-c/Second"}));
}

// Threads are only stored when the code starts them, and run_thread runs one by its index. A test
// can therefore look at the view before the loader has run, or let loaders finish out of order.
struct Loader : AssistFixture {
    // Opens the card and runs its loader; the loader's request gets `answer`, or none.
    void open_and_load(AssistMode mode, std::optional<json> answer) {
        if (answer) answers.push_back(*answer);
        const std::size_t before = threads.size();
        tavo::open_assist_window(app(), mode);
        // A failed ASSERT returns from this helper only, and the calling test runs on. It also
        // guards the index below, which must be that of the thread just started.
        ASSERT_EQ(threads.size(), before + 1);
        EXPECT_EQ(threads.back().name, "") << "the loader thread is unnamed";
        run_thread(threads.size() - 1);
    }
    std::vector<std::string> offered() {
        std::vector<std::string> ids;
        for (const auto& choice : view().flows) ids.push_back(choice.id);
        return ids;
    }
};

TEST_F(Loader, AnswersAndTheirOutcomesInTheView) {
    struct Row {
        const char* name;
        json answer;
        std::string phase, title, detail;
        std::vector<std::string> offered;
        std::vector<std::string> logged;
    };
    // The logged number is what was left after the checks: the first row sends three flows and
    // logs two. A readable answer with nothing left has its own title, apart from the one for
    // answers that failed or could not be read.
    const std::vector<Row> rows{
        {"two kept, a repeat dropped",
         ok(json::array({flow_json("a", "A"), flow_json("b", "B", {"plan"}), flow_json("a", "Again")})), "pick",
         "Run a flow", "Open the chart in your EMR first. Then choose what to do.", {"a", "b"},
         {"assist: 2 flow(s) for other"}},
        {"every flow dropped", ok(json::array({flow_json("bad id", "A")})), "error", "Nothing for this EMR yet",
         "EMR Assist has no flows for your EMR yet.", {}, {"assist: 0 flow(s) for other"}},
        {"empty list", ok(json::array()), "error", "Nothing for this EMR yet", "EMR Assist has no flows for your EMR yet.",
         {}, {"assist: 0 flow(s) for other"}},
        {"one element unreadable", ok(json::array({flow_json("a", "A"), json{{"id", "b"}, {"name", "B"}, {"fields", json::array()}}})),
         "error", "Couldn't load EMR Assist", "Unexpected flows", {}, {}},
        {"not an array", ok(json{{"flows", json::array()}}), "error", "Couldn't load EMR Assist", "Unexpected flows", {}, {}},
        {"the engine's error", failed("TAVO does not have EMR Assist yet"), "error", "Couldn't load EMR Assist",
         "TAVO does not have EMR Assist yet", {}, {}},
    };
    for (const auto& row : rows) {
        // Without this the second row would be served from the list cached by the first, and its
        // own answer would not be asked for.
        assist().flows_cache.set(std::nullopt);
        fake->forget_lines();
        open_and_load(AssistMode::Run, row.answer);
        tavo::AssistView v = view();
        EXPECT_EQ(v.phase, row.phase) << row.name;
        EXPECT_EQ(v.mode, "run") << row.name;
        EXPECT_EQ(v.title, row.title) << row.name;
        EXPECT_EQ(v.detail, row.detail) << row.name;
        EXPECT_EQ(offered(), row.offered) << row.name;
        EXPECT_EQ(assist_lines(), row.logged) << row.name;
        // Only an answer that could be read is cached, also when it kept nothing.
        EXPECT_EQ(assist().flows_cache.get().has_value(), !row.logged.empty()) << row.name;
    }
    EXPECT_EQ(requests.size(), rows.size());
    // The request carries the product key, which is "other" with the fixture's settings.
    EXPECT_EQ(requests[0], (json{{"type", "flows"}, {"id", 1}, {"body", {{"emr", "other"}}}}));
}

TEST_F(Loader, WithoutTheMainWindowTheRequestsTextReachesTheCard) {
    fw().remove_window("main");
    // No answer is queued, because the request fails by itself when there is no main window. Its
    // text becomes the card's detail.
    open_and_load(AssistMode::Learn, std::nullopt);
    EXPECT_EQ(view().phase, "error");
    EXPECT_EQ(view().mode, "learn");
    EXPECT_EQ(view().title, "Couldn't load EMR Assist");
    EXPECT_EQ(view().detail, "Open TAVO and sign in first");
}

TEST_F(Loader, OpeningShowsTheLoadingPickPhaseBeforeTheAnswerAndKeepsThePatients) {
    {
        // Leftovers of an earlier pass. The inner block ends the life of v, and with it the lock,
        // before open_assist_window needs the view.
        auto v = assist().view.lock();
        v->phase = "stop";
        v->flow = "Referral";
        v->step = 3;
        v->total = 5;
        v->flows = {{"x", "X", {}, {}}};
        v->screenPatient = tavo::ScreenPatient{"Ann Lee", std::nullopt, std::nullopt, 0.9};
        v->expectedPatient = tavo::Patient{"Ann Lee", "1970-01-01", std::nullopt};
    }
    fw().monitor_list = {{"screen", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1, true}};
    tavo::open_assist_window(app(), AssistMode::Learn);
    ASSERT_EQ(emitted().size(), 1u);
    // The event is compared as text, so the order of the keys and the written nulls matter too.
    // Step 3 of 5 has gone back to 0 and null, and the old flow "X" is no longer listed.
    EXPECT_EQ(emitted()[0],
              "emr-assist "
              R"({"phase":"pick","mode":"learn","flow":"","title":"Learn a flow",)"
              R"("detail":"Loading what EMR Assist can do in your EMR…","step":0,"total":null,"flows":[],)"
              R"("screenPatient":{"name":"Ann Lee","dateOfBirth":null,"healthCard":null,"confidence":0.9},)"
              R"("expectedPatient":{"name":"Ann Lee","dateOfBirth":"1970-01-01","healthCard":null}})");
    EXPECT_EQ(fw().shows_without_activation["emr-assist"], 1);
    ASSERT_EQ(fw().moves().size(), 1u);
    EXPECT_EQ(fw().moves()[0].window, "emr-assist");
    EXPECT_EQ(fw().moves()[0].x, 1920 - 360 - 16);
    // This gives 804, measured from the 1040 of the monitor's second rectangle and not from the
    // 1080 of the first. The x above is 1544.
    EXPECT_EQ(fw().moves()[0].y, 1040 - 220 - 16);
    EXPECT_TRUE(requests.empty()) << "the flows load on the loader thread";
}

// The cached list is tied to one product key. An opening sends a request when there is no cached
// list or when it belongs to another key.
TEST_F(Loader, TheProductsListIsAskedForOnceAndAgainAfterAFailureOrAnotherProduct) {
    const json flows = ok(json::array({flow_json("a", "A")}));
    open_and_load(AssistMode::Run, failed("TAVO API 500"));
    EXPECT_EQ(view().detail, "TAVO API 500");
    EXPECT_FALSE(assist().flows_cache.get().has_value()) << "a failure leaves the cache";
    open_and_load(AssistMode::Run, flows);
    open_and_load(AssistMode::Learn, std::nullopt);  // from the cache: no request, no log line
    // Two requests for three openings: the one that failed and the one that filled the cache.
    EXPECT_EQ(requests.size(), 2u);
    EXPECT_EQ(view().title, "Learn a flow");
    EXPECT_EQ(offered(), std::vector<std::string>{"a"});
    EXPECT_EQ(assist_lines(), std::vector<std::string>{"assist: 1 flow(s) for other"});

    // An empty list is cached as well.
    fake->shared().settings.lock()->emr.emr = "oscar";
    // The cached list belongs to "other" and does not serve "oscar", so this opening asks again.
    open_and_load(AssistMode::Run, ok(json::array()));
    open_and_load(AssistMode::Run, std::nullopt);
    // Only one more request for two openings: a cached list with no flows still counts as an
    // answer and is not the same as having no cache.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2]["body"], (json{{"emr", "oscar"}}));
    EXPECT_EQ(view().title, "Nothing for this EMR yet");

    // An empty product key counts as "other", whose list is no longer the cached one.
    fake->shared().settings.lock()->emr.emr = "";
    open_and_load(AssistMode::Run, flows);
    // The cache holds one product at a time. The list for "oscar" replaced the one for "other", so
    // going back costs a fourth request.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[3]["body"], (json{{"emr", "other"}}));
    EXPECT_EQ(assist().flows_cache.get()->emr, "other");
}

TEST_F(Loader, ALateLoaderChangesNothingOnceANewerOpeningOrAPassHasTheCard) {
    // One answer is enough for two openings, since only the newer loader runs at first.
    answers.push_back(ok(json::array({flow_json("a", "A")})));
    tavo::open_assist_window(app(), AssistMode::Run);
    tavo::open_assist_window(app(), AssistMode::Learn);
    ASSERT_EQ(threads.size(), 2u);
    // The loaders run in the reverse of the order they were started in: the newer one here, the
    // older one further down.
    run_thread(1);
    EXPECT_EQ(view().title, "Learn a flow");
    ASSERT_EQ(offered(), std::vector<std::string>{"a"});
    const std::size_t emitted_before = emitted().size();
    const int shows_before = fw().shows_without_activation["emr-assist"];

    // The pass that started from the newer opening publishes its first step ...
    assist().view.lock()->phase = "working";
    // ... and then the first loader, which looked at the cache before the newer one stored its
    // list, finishes: its answer is cached, the view is not touched.
    assist().flows_cache.set(std::nullopt);
    // With the cache empty the older loader has to send its own request. The other id, "b", tells
    // its answer apart from the "a" that the card already shows.
    answers.push_back(ok(json::array({flow_json("b", "B")})));
    run_thread(0);
    EXPECT_EQ(view().phase, "working");
    EXPECT_EQ(emitted().size(), emitted_before);
    EXPECT_EQ(fw().shows_without_activation["emr-assist"], shows_before);
    EXPECT_EQ(assist().flows_cache.get()->flows.front().id, "b");

    // The newest loader still writes while the card is choosing; not once it is closed.
    tavo::open_assist_window(app(), AssistMode::Run);
    assist().view.lock()->phase = "closed";
    // This loader belongs to the newest opening and the cache has a list for it, so the closed
    // phase alone keeps it from writing.
    run_thread(2);
    EXPECT_EQ(view().phase, "closed");
}

TEST_F(Loader, ALoaderThatCannotStartLeavesTheLoadingText) {
    refuse_threads = "Resource temporarily unavailable";
    // Called directly, because open_and_load expects each opening to start a thread.
    tavo::open_assist_window(app(), AssistMode::Run);
    EXPECT_EQ(view().phase, "pick");
    EXPECT_EQ(view().detail, "Loading what EMR Assist can do in your EMR…");
    // The reason for the failed start goes to the log and not to the card.
    EXPECT_EQ(assist_lines(),
              std::vector<std::string>{"assist: could not load flows: Resource temporarily unavailable"});
}

TEST_F(Loader, WithoutTheCardTheViewIsStillKeptAndTheEventDropped) {
    fw().remove_window("emr-assist");
    // The helper also checks that a thread was started, so the loader runs even with no card
    // window to show its result.
    open_and_load(AssistMode::Run, ok(json::array({flow_json("a", "A")})));
    EXPECT_EQ(offered(), std::vector<std::string>{"a"});
    EXPECT_TRUE(emitted().empty());
    EXPECT_TRUE(fw().moves().empty());
}

}  // namespace
}  // namespace assist_test
