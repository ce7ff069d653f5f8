// The step request, the recipe load and the recipe save through the engine's envelope: the
// bodies the page receives, the answers read, the model time, and failures passed on.
#include <gtest/gtest.h>

#include "assist/recipe_store.h"
#include "assist/step_model.h"
#include "assist_fixture.h"
#include "emr/engine_requests.h"

namespace assist_test {
namespace {

using namespace tavo::assist;

// Each test queues its answers first, makes the call, then reads what was sent from requests. The
// one click in the shared history has no why, so the sent body can show what becomes of an unset
// field.
struct Requests : AssistFixture {
    StepRequest request{"other", "visit-basics", {"png", 800, 600, 1.0}, {action::Click{1, 2, {}}}};
};

TEST_F(Requests, StepAnswersTheirActionAndModelTime) {
    struct Row {
        const char* name;
        json answer;
        std::optional<ModelStep> step;  // none: "Unexpected answer"
    };
    // Whole-number coordinates read as a click; the row with x 640.5 shows that a fraction is
    // refused, not rounded.
    const json click = {{"action", "click"}, {"x", 640}, {"y", 212}, {"why", "the box"}};
    // The two parts of an answer are read with different strictness. A model time that is missing,
    // negative, fractional or text counts as 0 and the action is kept, while a missing or
    // unreadable action fails the whole answer.
    const std::vector<Row> rows{
        {"with model time", {{"action", click}, {"modelMs", 1830}}, ModelStep{action::Click{640, 212, "the box"}, 1830}},
        {"without model time", {{"action", click}}, ModelStep{action::Click{640, 212, "the box"}, 0}},
        {"negative model time", {{"action", click}, {"modelMs", -5}}, ModelStep{action::Click{640, 212, "the box"}, 0}},
        {"fractional model time", {{"action", click}, {"modelMs", 12.5}}, ModelStep{action::Click{640, 212, "the box"}, 0}},
        {"textual model time", {{"action", click}, {"modelMs", "9"}}, ModelStep{action::Click{640, 212, "the box"}, 0}},
        {"no action", {{"modelMs", 3}}, std::nullopt},
        {"an unreadable action", {{"action", {{"action", "click"}, {"x", 640.5}, {"y", 1}}}}, std::nullopt},
        {"not an object", json::array({click}), std::nullopt},
    };
    for (const Row& row : rows) {
        answers.push_back(ok(row.answer));
        auto step = request_next_step(app(), request);
        if (!row.step) {
            // This must be an ASSERT: reading error() from a result that holds a value is
            // undefined.
            ASSERT_FALSE(step.has_value()) << row.name;
            EXPECT_EQ(step.error(), "Unexpected answer") << row.name;
            continue;
        }
        ASSERT_TRUE(step.has_value()) << row.name << ": " << step.error();
        EXPECT_EQ(step->action, row.step->action) << row.name;
        EXPECT_EQ(step->model_ms, row.step->model_ms) << row.name;
    }
    // One request per row, checked before requests[0] is indexed.
    ASSERT_EQ(requests.size(), rows.size());
    EXPECT_EQ(requests[0]["type"], "step");
    // The body is compared as text, so key order counts too: the keys come out alphabetically. The
    // click's unset why is left out rather than sent as null.
    EXPECT_EQ(tavo::compact_json(requests[0]["body"]),
              R"({"emr":"other","flow":"visit-basics","history":[{"action":"click","x":1,"y":2}],)"
              R"("screenshot":{"height":600,"png":"cG5n","scale":1.0,"width":800}})");
    auto lines = assist_lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "assist: step click in 1830 ms");
    EXPECT_EQ(lines[1], "assist: step click in 0 ms");
    // Five of the eight rows carry a readable action, the three others end in "Unexpected answer",
    // so five lines are expected.
    EXPECT_EQ(lines.size(), 5u) << "no step line for an answer that did not read";
}

TEST_F(Requests, FailuresPassOnUnchanged) {
    // Each queued failure is used up by the next call, so every push stands directly before the
    // call it belongs to.
    answers.push_back(failed("The EMR window is too large to send; make it smaller and try again"));
    auto step = request_next_step(app(), request);
    ASSERT_FALSE(step.has_value());
    EXPECT_EQ(step.error(), "The EMR window is too large to send; make it smaller and try again");
    answers.push_back(failed("TAVO answered without an action"));
    // The same request through the StepModel interface: the wrapper adds no text of its own to the
    // failure.
    EXPECT_EQ(engine_step_model(app())->next_step("other", "visit-basics", request.screenshot, {}).error(),
              "TAVO answered without an action");
    answers.push_back(failed("Recipe store unavailable"));
    EXPECT_EQ(load_recipe(app(), "other", "visit-basics").error(), "Recipe store unavailable");
    answers.push_back(failed("Invalid request"));
    EXPECT_EQ(save_recipe(app(), Recipe{"other", {}, "visit-basics", {step::Key{KeyName::Tab}}, {}}).error(),
              "Invalid request");
    // Four answers taken by four requests. A retry after a failure would show up here as a fifth
    // request.
    EXPECT_EQ(answers.size(), 0u);
    EXPECT_EQ(requests.size(), 4u) << "nothing is retried";
}

TEST_F(Requests, RecipeLoadsAnswersAsNoneARecipeOrUnexpected) {
    auto store = engine_recipe_store(app());
    // A null answer means that no recipe is stored. That is a successful load with an empty
    // optional, so callers must tell it apart from an error.
    answers.push_back(ok(nullptr));
    auto none = store->load("oscar", "visit-basics");
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(none->has_value());
    // The whole envelope is compared here, not just its body; the id is 1 for the test's first
    // request.
    EXPECT_EQ(tavo::compact_json(requests.back()), R"({"body":{"emr":"oscar","flow":"visit-basics"},"id":1,"type":"recipeGet"})");

    // The id and status in this answer have no place in a Recipe: they are ignored and do not make
    // the load fail.
    answers.push_back(ok({{"emr", "oscar"},
                          {"flow", "visit-basics"},
                          {"steps", json::array({{{"action", "scroll"}, {"dy", 100}}})},
                          {"id", "recipe-3"},
                          {"status", "draft"}}));
    auto stored = store->load("oscar", "visit-basics");
    // The order of the two checks matters: the inner optional may be looked at only when the load
    // itself succeeded.
    ASSERT_TRUE(stored.has_value() && stored->has_value());
    EXPECT_EQ(**stored, (Recipe{"oscar", {}, "visit-basics", {step::Scroll{100}}, {}}));

    // Wrong shapes of answer: a string, an object with only the emr, an array, and steps without
    // emr or flow. They share one error text, so a caller cannot tell which part was unreadable.
    for (json unreadable : {json("recipe"), json::object({{"emr", "oscar"}}), json::array(),
                            json::object({{"steps", json::array({{{"action", "key"}, {"name", "enter"}}})}})}) {
        answers.push_back(ok(unreadable));
        auto read = store->load("oscar", "visit-basics");
        ASSERT_FALSE(read.has_value()) << unreadable;
        EXPECT_EQ(read.error(), "Unexpected recipe");
    }
}

TEST_F(Requests, SavesSendTheRecipeAndDropTheStoredOne) {
    // Only the label and the position are set, so the body below shows that the other fields of a
    // click are left out when empty.
    step::Click click;
    click.label = "Plan";
    click.rel = {0.5, 0.5};
    // The store answers with an id and a version, but save reports only success or failure, so
    // neither reaches the caller.
    answers.push_back(ok({{"id", "recipe-1"}, {"version", 1}}));
    auto saved = engine_recipe_store(app())->save(Recipe{"other", {}, "visit-basics", {click}, "desktop-learn"});
    ASSERT_TRUE(saved.has_value()) << saved.error();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["type"], "recipePut");
    // The recipe's second field, empty here, does not appear in the body either.
    EXPECT_EQ(tavo::compact_json(requests[0]["body"]),
              R"({"emr":"other","flow":"visit-basics","recordedFrom":"desktop-learn",)"
              R"("steps":[{"action":"click","label":"Plan","rel":[0.5,0.5]}]})");
}

}  // namespace
}  // namespace assist_test
