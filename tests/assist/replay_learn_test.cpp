// Replaying a recipe and learning from the model against a chart on the fakes: clicks move the
// focus, typing lands in the focused box. The recipe store and the step model are scripted.
#include <gtest/gtest.h>

#include <deque>

#include "assist/assist_actions.h"
#include "assist/learn.h"
#include "assist/replay.h"
#include "assist/step_model.h"
#include "emr/engine_requests.h"
#include "emr/fill_text.h"
#include "session_fixture.h"

namespace assist_test {
namespace {

using namespace tavo::assist;
using platform::ElementRole;

// Gives the same stored answer to each load and keeps every recipe it accepted, so a test can
// check both what was asked for and what was written.
struct ScriptedStore : RecipeStore {
    // By default a load succeeds and finds no recipe.
    std::expected<std::optional<Recipe>, std::string> stored = std::optional<Recipe>();
    std::optional<std::string> save_error;
    std::vector<Recipe> saved;
    std::vector<std::pair<std::string, std::string>> loads;
    std::expected<std::optional<Recipe>, std::string> load(const std::string& emr, const std::string& flow) override {
        loads.emplace_back(emr, flow);
        return stored;
    }
    std::expected<void, std::string> save(const Recipe& recipe) override {
        // A failing save returns before it records, so saved holds accepted recipes only.
        if (save_error) return std::unexpected(*save_error);
        saved.push_back(recipe);
        return {};
    }
};

// Plays back the queued steps front first. The size of histories is the number of requests made,
// and a pass that asks more often than the script foresees gets an error instead of waiting.
struct ScriptedModel : StepModel {
    std::deque<std::expected<ModelStep, std::string>> script;
    std::vector<std::vector<Action>> histories;  // as each request sent it
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
    std::expected<ModelStep, std::string> next_step(const std::string&, const std::string&,
                                                    const tavo::WindowCapture& shot,
                                                    const std::vector<Action>& history) override {
        // Recorded before the script is looked at, so a request that gets an error counts as well.
        // The history is copied, as the pass goes on adding to its own.
        histories.push_back(history);
        sizes.emplace_back(shot.width, shot.height);
        if (script.empty()) return std::unexpected(std::string("the script ran out"));
        auto next = script.front();
        script.pop_front();
        return next;
    }
    // Queues a successful step after those already waiting; a failure is pushed to script
    // directly.
    void then(Action action) { script.push_back(ModelStep{std::move(action), 5}); }
};

// A press of the button focuses the control under the pointer, as a toolkit does.
struct ChartInput : FakeInputPass {
    std::function<void(double, double)> on_press;
    std::expected<void, std::string> left_button(bool down) override {
        auto sent = FakeInputPass::left_button(down);
        // Focus moves on the press, not on the release, and only if the button event was accepted.
        // The pointer must have been moved first, since the press lands where it stands.
        if (sent && down && on_press) {
            auto at = pointer_position();
            on_press(at->x, at->y);
        }
        return sent;
    }
};

using Saved = std::expected<bool, std::string>;

}  // namespace
}  // namespace assist_test

namespace tavo::assist {
// Writes a result as text for googletest's failure messages. The saved flag prints as a number, so
// Done{6, false} reads "Done(6, 0)".
void PrintTo(const LearnResult& result, std::ostream* out) {
    if (auto* done = std::get_if<learn_result::Done>(&result)) *out << "Done(" << done->steps << ", " << done->saved << ")";
    if (std::holds_alternative<learn_result::Stopped>(result)) *out << "Stopped";
    if (auto* failed = std::get_if<learn_result::Failed>(&result)) *out << "Failed(" << failed->text << ")";
}
}  // namespace tavo::assist

namespace assist_test {
namespace {

platform::RgbImage grey(std::uint32_t w, std::uint32_t h) {
    // Three bytes for each pixel. The cast comes before the multiplication so that the product is
    // not computed in 32 bits; 1000 x 800 gives 2,400,000 bytes.
    return platform::RgbImage{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3, 128)};
}

// The window (100, 100, 1000 x 800): a "Visit" pane with the boxes Concern and Plan, the
// drop-down Province and the button Save draft; an "Orders" pane with another Concern box.
struct ChartScene : SessionScene {
    std::shared_ptr<ChartInput> chart_input = std::make_shared<ChartInput>();
    std::shared_ptr<ScriptedStore> store = std::make_shared<ScriptedStore>();
    std::shared_ptr<ScriptedModel> model = std::make_shared<ScriptedModel>();
    fakes::FakeElementPtr visit, orders, concern, plan, province, save, orders_concern;
    std::vector<fakes::FakeElementPtr> controls;

    ChartScene() {
        // The base constructor has already given the session a plain input. Both pointers are
        // replaced, so that the test and the pass use the same ChartInput.
        input = chart_input;
        session.input = input;
        // No step model is set here: a test that wants one assigns it, and without one a failed
        // replay step ends the pass.
        session.recipe_store = store;
        session.emr = "other";
        // Rectangles are in screen coordinates, while the model's clicks are in window pixels.
        // With the window at (100, 100), the middle of Concern is (350, 215) on the screen and
        // (250, 115) for the model.
        visit = add(ElementRole::Pane, "Visit", {100, 100, 600, 400});
        orders = add(ElementRole::Pane, "Orders", {100, 500, 600, 200});
        concern = add_box("Concern", {200, 200, 300, 30}, visit);
        plan = add_box("Plan", {200, 250, 300, 30}, visit);
        province = add(ElementRole::ComboBox, "Province", {200, 300, 150, 30}, visit);
        // The drop-down needs a value, even an empty one, because typed text lands only in a
        // control that has one.
        province->value = platform::ElementValue{"", false};
        save = add(ElementRole::Button, "Save draft", {200, 350, 100, 30}, visit);
        orders_concern = add_box("Concern", {200, 550, 300, 30}, orders);
        // The panes are left out, so a press beside the controls leaves the focus where it was.
        controls = {concern, plan, province, save, orders_concern};
        chart_input->on_press = [this](double x, double y) {
            for (auto& control : controls) {
                // The right and bottom edges do not belong to a control: Concern takes x from 200
                // up to but not including 500. The controls do not overlap, so at most one gets
                // the focus and the loop needs no break.
                const auto& r = *control->rect;
                if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) focus(control);
            }
        };
        // Text is added to what the focused control already holds, so typing twice would show as
        // doubled text. With no focus, or a control without a value, it goes nowhere.
        chart_input->on_type = [this](std::u32string_view text) {
            if (auto focused = std::dynamic_pointer_cast<fakes::FakeElement>(fake.desk.tree.focused);
                focused && focused->value)
                focused->value->text += tavo::to_utf8(text);
        };
        // The picture has the size of the window, so a pixel in it is a pixel of the window and
        // clicks need no scaling.
        fake.desk.shots.pictures[emr_window] = grey(1000, 800);
    }

    static step::Click click_step(std::string label, std::optional<std::string> container = "Visit") {
        step::Click click;
        click.label = std::move(label);
        click.kind = ControlKind::Text;
        click.container = std::move(container);
        // The index counts like-named controls of the container from 0, so this is the first one.
        click.index = 0;
        // The position is a share of the control's size, here its middle: for Concern 200 + 0.5 *
        // 300 = 350 and 200 + 0.5 * 30 = 215 on the screen.
        click.rel = {0.5, 0.5};
        return click;
    }
    static step::Type type_step(std::string label, std::string placeholder,
                                std::optional<std::string> container = "Visit") {
        step::Type type;
        type.label = std::move(label);
        type.kind = ControlKind::Text;
        type.container = std::move(container);
        type.index = 0;
        // The bare name of a value, without braces; the text typed comes from session.values under
        // that name.
        type.placeholder = std::move(placeholder);
        return type;
    }
    static step::Select select_step() {
        step::Select select;
        select.label = "Province";
        select.kind = ControlKind::Select;
        select.container = "Visit";
        select.index = 0;
        // Stands for "Ontario" in the session's values.
        select.placeholder = "province";
        return select;
    }
    static Recipe recipe(std::vector<RecipeStep> steps) {
        return Recipe{"other", std::nullopt, "visit", std::move(steps), "desktop-learn"};
    }
    // The five steps a learn pass of the chart records.
    static std::vector<RecipeStep> five_steps() {
        // Each typing step follows a click on the same box, because it is refused when its box
        // lacks the focus. The select step needs no click before it, as it makes its own.
        return {click_step("Concern"), type_step("Concern", "concern"), click_step("Plan"), type_step("Plan", "plan"),
                select_step()};
    }
    // The text of every status in the order published, whether it belongs to a replay or to
    // learning.
    std::vector<std::string> details() const {
        std::vector<std::string> out;
        for (const auto& status : sinks->statuses) out.push_back(status.detail);
        return out;
    }
};

// googletest builds a new object for each test, so each starts with empty boxes, an empty store
// and no model.
struct ReplayLearn : ::testing::Test, ChartScene {};

TEST_F(ReplayLearn, AFullReplayEndsDoneWithoutSavingAndCountsInputActions) {
    store->stored = std::optional<Recipe>(recipe(five_steps()));
    // The model is set although it should not be needed: only then does an empty history show that
    // the replay did not ask, rather than that it could not.
    session.step_model = model;
    LearnResult end = replay_flow(session);
    // Five steps, six input actions: choosing clicks the drop-down and then types.
    EXPECT_EQ(end, LearnResult(learn_result::Done{6, false}));
    EXPECT_EQ(concern->value->text, "Cough");
    EXPECT_EQ(plan->value->text, "Rest");
    EXPECT_EQ(province->value->text, "Ontario");
    // The box of the same name in the other pane stays empty, so the container in the step decided
    // between the two.
    EXPECT_EQ(orders_concern->value->text, "");
    EXPECT_TRUE(store->saved.empty());
    EXPECT_TRUE(model->histories.empty()) << "a replay that works asks the model nothing";
    EXPECT_EQ(store->loads, (std::vector<std::pair<std::string, std::string>>{{"other", "visit"}}));
    // A replay records the steps it has carried out. The hand-over to the model builds on this, as
    // its draft begins with them.
    EXPECT_EQ(session.recorded, five_steps());

    std::vector<AssistStatus> replayed;
    // Only replay progress carries a total; the other statuses are skipped.
    for (const auto& status : sinks->statuses)
        if (status.total) replayed.push_back(status);
    EXPECT_EQ(replayed, (std::vector<AssistStatus>{{1, 5, "Clicking Concern"},
                                                   {2, 5, "Typing into Concern"},
                                                   {3, 5, "Clicking Plan"},
                                                   {4, 5, "Typing into Plan"},
                                                   {5, 5, "Choosing Province"}}));
    auto lines = sinks->lines;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 2),
              (std::vector<std::string>{"assist: replay 1 of 5: click", "assist: replay 2 of 5: type"}));
}

TEST_F(ReplayLearn, AStepNamingTheOrdersFrameFillsThatFramesBox) {
    // The default container would find the box in Visit. Naming Orders in both steps sends the
    // click and the text to the other box, which makes two input actions.
    store->stored = std::optional<Recipe>(
        recipe({click_step("Concern", "Orders"), type_step("Concern", "concern", "Orders")}));
    EXPECT_EQ(replay_flow(session), LearnResult(learn_result::Done{2, false}));
    EXPECT_EQ(orders_concern->value->text, "Cough");
    EXPECT_EQ(concern->value->text, "");
}

TEST_F(ReplayLearn, AFailureAtStepThreeHandsOverToTheModelAndSavesBothAsADraft) {
    auto steps = five_steps();
    // The chart has no control of this name, so the replay stops here with two steps done.
    steps[2] = click_step("Assessment");
    store->stored = std::optional<Recipe>(recipe(steps));
    session.step_model = model;
    model->then(action::Click{250, 165, "the Plan box"});  // the middle of Plan, in window pixels
    // The model may write a placeholder with double braces and a capital; it is recorded and sent
    // back as plain "plan".
    model->then(action::Type{"{{Plan}}", {}});
    model->then(action::Done{});
    LearnResult end = replay_flow(session);
    // Two replayed actions and two from the model. Neither the failed step nor the model's Done
    // counts.
    EXPECT_EQ(end, LearnResult(learn_result::Done{4, true}));
    ASSERT_EQ(model->histories.size(), 3u);
    // The model did not choose the replayed steps, so they are told to it as actions at (0, 0)
    // with a why that names the control. The failure comes last and tells it where to take over.
    EXPECT_EQ(model->histories[0], (std::vector<Action>{action::Click{0, 0, "replayed click on Concern"},
                                                        action::Type{"concern", "replayed into Concern"},
                                                        action::Fail{"recipe step failed: Assessment"}}));
    // The three entries of the hand-over, then the model's own click and typing.
    EXPECT_EQ(model->histories[2].size(), 5u);
    EXPECT_EQ(model->histories[2][4], Action(action::Type{"plan", {}}));
    EXPECT_EQ(model->sizes[0], (std::pair<std::uint32_t, std::uint32_t>{1000, 800}));
    ASSERT_EQ(store->saved.size(), 1u);
    const Recipe& draft = store->saved[0];
    EXPECT_EQ(draft.recordedFrom, "desktop-learn");
    EXPECT_EQ(draft.flow, "visit");
    EXPECT_EQ(draft.emr, "other");
    EXPECT_FALSE(draft.emrVersion.has_value());
    // The step that failed is not in the draft; the model's click on Plan takes its place.
    ASSERT_EQ(draft.steps.size(), 4u);
    EXPECT_EQ(draft.steps[0], RecipeStep(click_step("Concern")));
    EXPECT_EQ(draft.steps[1], RecipeStep(type_step("Concern", "concern")));
    EXPECT_EQ(std::get<step::Click>(draft.steps[2]).label, "Plan");
    // Worked back from the click: screen point (350, 265) in the box at (200, 250) of 300 x 30
    // gives 150 / 300 and 15 / 30.
    EXPECT_EQ(std::get<step::Click>(draft.steps[2]).rel, (std::pair<double, double>{0.5, 0.5}));
    EXPECT_EQ(draft.steps[3], RecipeStep(type_step("Plan", "plan")));
    auto lines = sinks->lines;
    // The log counts steps from 1, so steps[2] is step 3.
    EXPECT_NE(std::ranges::find(lines, "assist: recipe step 3 failed (Assessment); asking TAVO"), lines.end());
}

// These scenes have no step model, so a failed step ends the pass with its own text instead of
// going over to the model.
TEST(ReplayWithoutModel, EachStepFailureEndsWithItsText) {
    struct Row {
        const char* name;
        std::vector<RecipeStep> steps;
        std::string text;
    };
    step::Click save = ChartScene::click_step("Save draft");
    // The button exists and the step describes it correctly, so the failure is the refusal and not
    // a missing control.
    save.kind = ControlKind::Button;
    // One Concern box in the Visit frame: index 1 finds none.
    step::Click third = ChartScene::click_step("Concern");
    third.index = 1;
    // The session has no value of this name. Its row clicks Concern first, so that the focus is
    // right and the placeholder is what fails.
    step::Type allergies = ChartScene::type_step("Concern", "allergies");
    // The Pharmacy row lacks both the control and the value, and its text names the placeholder:
    // the value is looked up before the control is searched for.
    const std::vector<Row> rows{
        {"a missing control", {ChartScene::click_step("Assessment")}, "anchor missing: Assessment"},
        {"a missing drop-down", {[] {
             auto s = ChartScene::select_step();
             s.label = "Pharmacy";
             s.placeholder = "pharmacy";
             return RecipeStep(s);
         }()},
         "unknown placeholder {pharmacy}"},
        {"a forbidden control", {save}, "A forbidden control was asked for; nothing was clicked"},
        {"typing where the focus is not", {ChartScene::type_step("Plan", "plan")}, "'Plan' does not have the focus"},
        {"a placeholder the flow lacks", {ChartScene::click_step("Concern"), allergies}, "unknown placeholder {allergies}"},
        {"an index past the like-named controls", {third}, "anchor missing: Concern"},
        {"Enter outside a list", {step::Key{KeyName::Enter}},
         "A recipe step would press Enter outside a list; nothing more was typed"},
    };
    for (const Row& row : rows) {
        // A new scene for each row, so that focus, typed text and recorded steps do not carry over
        // to the next.
        ChartScene scene;
        scene.store->stored = std::optional<Recipe>(ChartScene::recipe(row.steps));
        EXPECT_EQ(replay_flow(scene.session), LearnResult(learn_result::Failed{row.text})) << row.name;
        EXPECT_TRUE(scene.store->saved.empty()) << row.name;
    }
}

TEST(ReplayLoad, FailedUnreadableAndMissingRecipes) {
    struct Row {
        std::expected<std::optional<Recipe>, std::string> stored;
        std::string text;
    };
    // An error from the store is passed on behind a fixed opening. An empty store is no error
    // there but still ends the pass, with a text that uses the flow's title "Visit" and not its id
    // "visit".
    const std::vector<Row> rows{
        {std::unexpected(std::string("TAVO did not answer")), "Could not load the recipe: TAVO did not answer"},
        {std::unexpected(std::string("Unexpected recipe")), "Could not load the recipe: Unexpected recipe"},
        {std::optional<Recipe>(), "No Visit recipe for this EMR yet. Use Learn first."},
    };
    for (const Row& row : rows) {
        ChartScene scene;
        scene.store->stored = row.stored;
        EXPECT_EQ(replay_flow(scene.session), LearnResult(learn_result::Failed{row.text}));
        EXPECT_TRUE(scene.input->events.empty()) << "nothing was typed";
    }
}

TEST_F(ReplayLearn, ThreeBlockedActionsGoBackToTheModelAndTheFourthEndsThePass) {
    session.step_model = model;
    // The point (1, 300) is inside the 1000 x 800 picture but too near its left edge, and is
    // refused as outside the window.
    for (int i = 0; i < 4; ++i) model->then(action::Click{1, 300, "the edge"});
    EXPECT_EQ(learn_loop(session), LearnResult(learn_result::Failed{"outside the EMR window"}));
    ASSERT_EQ(model->histories.size(), 4u);
    // The model's why is replaced by the reason for the refusal, which is how the model learns of
    // it on its next request.
    const Action blocked = action::Click{1, 300, "BLOCKED: outside the EMR window"};
    EXPECT_EQ(model->histories[3], (std::vector<Action>{blocked, blocked, blocked}));
    // The fourth one ends the pass and is not counted.
    EXPECT_EQ(session.action_count, 3u) << "each blocked action counts";

    // A success in between starts the count again.
    ChartScene scene;
    scene.session.step_model = scene.model;
    for (int i = 0; i < 3; ++i) scene.model->then(action::Click{1, 300, {}});
    // This click succeeds and sets the count of blocked actions back to zero. Without that, the
    // first Enter below would be the fourth in a row and end the pass.
    scene.model->then(action::Click{250, 115, {}});  // Concern
    // Concern has the focus and is not a list, so each Enter is blocked.
    for (int i = 0; i < 3; ++i) scene.model->then(action::Key{KeyName::Enter});
    scene.model->then(action::Done{"all typed"});
    // Three blocked clicks, one good click and three blocked keys make seven.
    EXPECT_EQ(learn_loop(scene.session), LearnResult(learn_result::Done{7, false}));
    EXPECT_EQ(scene.model->histories.back().back(), Action(action::Key{KeyName::Enter})) << "a key has no why";
}

TEST_F(ReplayLearn, OneForbiddenRefusalPreventsTheSaveEvenAfterDone) {
    session.step_model = model;
    // The middle of the button: (250, 365) on the screen, less the window's corner at (100, 100).
    model->then(action::Click{150, 265, "save it"});  // Save draft
    model->then(action::Click{250, 115, {}});
    model->then(action::Type{"concern", {}});
    model->then(action::Done{});
    // The pass goes on after the refusal, and the refused click counts as an action. learn_loop
    // itself does not save, so the flag is false here in any case.
    ASSERT_EQ(learn_loop(session), LearnResult(learn_result::Done{3, false}));
    EXPECT_EQ(model->histories[1][0], Action(action::Click{150, 265, "BLOCKED: 'Save draft' is never clicked"}));
    // The call is told nothing of the refusal; the session remembers it from the loop, and later
    // successful actions do not clear it.
    EXPECT_EQ(end_with_save(session, false),
              LearnResult(learn_result::Failed{"A forbidden control was asked for; the recipe was not saved"}));
    EXPECT_TRUE(store->saved.empty());
    EXPECT_EQ(concern->value->text, "Cough");
}

TEST_F(ReplayLearn, ALongOrBrokenWhyFromTheServiceIsCutAndReplacedInTheHistory) {
    session.step_model = model;
    std::string why;
    // Each é takes two bytes, so a limit counted in bytes would cut at another place than one
    // counted in characters.
    for (int i = 0; i < 10000; ++i) why += "é";
    why.insert(2, "\xFF");  // after the first é: not UTF-8
    model->then(action::Click{250, 115, why});
    model->then(action::Done{});
    ASSERT_EQ(learn_loop(session), LearnResult(learn_result::Done{1, false}));
    ASSERT_EQ(model->histories.size(), 2u);
    const auto& sent = std::get<action::Click>(model->histories[1].at(0));
    // The limit counts characters, and the replacement for the broken byte is one of them.
    EXPECT_EQ(tavo::char_count(*sent.why), why_max_chars);
    // The stray byte becomes U+FFFD, three bytes in UTF-8, and the text around it is kept.
    EXPECT_TRUE(sent.why->starts_with("é\xEF\xBF\xBDé"));
    const std::string body =
        tavo::compact_json(step_request_body({"other", "visit", {"png", 1000, 800, 1.0}, model->histories[1]}));
    // The why is already cut and repaired in the history, so the body carries it unchanged, with é
    // written as itself and not as an escape.
    EXPECT_NE(body.find(*sent.why), std::string::npos);
}

// One session goes through the endings in turn, and each part relies on what the earlier ones left
// set, so their order matters.
TEST_F(ReplayLearn, TheLearnLoopsEnds) {
    // Without a model the loop ends before it reads the window, so this call leaves no status in
    // the list below.
    EXPECT_EQ(learn_loop(session), LearnResult(learn_result::Failed{"Learn mode is off for this account"}));
    session.step_model = model;
    model->script.push_back(std::unexpected(std::string("Screenshot is too large")));
    EXPECT_EQ(learn_loop(session), LearnResult(learn_result::Failed{"TAVO did not answer: Screenshot is too large"}));
    model->then(action::Fail{"no chart open"});
    EXPECT_EQ(learn_loop(session), LearnResult(learn_result::Failed{"TAVO stopped: no chart open"}));
    // With its picture gone the window cannot be captured, so the loop ends before it asks the
    // model.
    fake.desk.shots.pictures.clear();
    EXPECT_EQ(learn_loop(session),
              LearnResult(learn_result::Failed{"Could not read the EMR window (is it running as administrator?)"}));
    // The pictures are still missing, so Stopped also shows that the flag is checked before the
    // window is read.
    session.stop_flag->store(true);
    EXPECT_EQ(learn_loop(session), LearnResult(learn_result::Stopped{}));
    EXPECT_TRUE(input->events.empty());
    // Two statuses for each of the two calls that reached the model, one for the failed capture,
    // none for the first and last call.
    EXPECT_EQ(details(), (std::vector<std::string>{"Reading the EMR window…", "Asking TAVO for the next step…",
                                                   "Reading the EMR window…", "Asking TAVO for the next step…",
                                                   "Reading the EMR window…"}));
}

TEST_F(ReplayLearn, ALearnedPassSavesItsStepsOrSaysWhyNot) {
    session.step_model = model;
    model->then(action::Click{250, 115, {}});
    // A bare name with a capital is accepted too and shown as {concern}.
    model->then(action::Type{"Concern", {}});
    model->then(action::Done{});
    ASSERT_EQ(learn_loop(session), LearnResult(learn_result::Done{2, false}));
    // Each round reads the window and asks before it acts. The third round brings Done, which
    // publishes nothing more here.
    EXPECT_EQ(details(), (std::vector<std::string>{"Reading the EMR window…", "Asking TAVO for the next step…",
                                                   "Clicking", "Reading the EMR window…",
                                                   "Asking TAVO for the next step…", "Typing {concern}",
                                                   "Reading the EMR window…", "Asking TAVO for the next step…"}));
    // With true as the second argument nothing is saved although two steps are recorded, and that
    // is not an error.
    EXPECT_EQ(save_learned_recipe(session, true), Saved(false));
    store->save_error = "Invalid request";
    // A failed save keeps the recorded steps, so the same call succeeds below once the store
    // accepts it.
    EXPECT_EQ(end_with_save(session, false), LearnResult(learn_result::Failed{"Could not save the recipe: Invalid request"}));
    store->save_error.reset();
    EXPECT_EQ(end_with_save(session, false), LearnResult(learn_result::Done{2, true}));
    ASSERT_EQ(store->saved.size(), 1u);
    EXPECT_EQ(store->saved[0].steps.size(), 2u);
    session.recorded.clear();
    // An empty recipe is not sent to the store; the answer is false and not an error.
    EXPECT_EQ(save_learned_recipe(session, false), Saved(false)) << "no steps";
}

}  // namespace
}  // namespace assist_test
