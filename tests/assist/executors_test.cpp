// The executors: forbidden names, click order and its waits, model points, keys, scrolling,
// and every path of typing a value and choosing one in a drop-down.
#include <gtest/gtest.h>

#include "assist/executors.h"
#include "emr/fill_text.h"
#include "session_fixture.h"

namespace assist_test {
namespace {

using namespace tavo::assist;
using platform::ElementRole;
using platform::ScreenRect;

// Whatever is not a letter or digit ends a word: the middle dot splits "Sign·off" into "sign" and
// "off", while "save2", "Signoff" and "Signé" stay whole and so equal no forbidden word. A plain
// substring search would also refuse "Saved" and "Signature".
TEST(ForbiddenWords, WholeWordsOfTheLowerCasedName) {
    struct Row {
        const char* name;
        bool forbidden;
    };
    // Capitals and outer blanks do not hide a word. An empty name has no words and passes here, so
    // a nameless control needs another check; click_control has one, with the reply "that control
    // has no name".
    const std::vector<Row> rows{
        {"Save draft", true},    {"e-Sign", true},       {"SUBMIT", true},      {"Finalise", true},
        {"Print preview", true}, {"Fax/transmit", true}, {"Sign·off", true},    {"  delete  ", true},
        {"Saved", false},        {"Signature", false},   {"Unsent", false},     {"Signoff", false},
        {"save2", false},        {"Signé", false},       {"", false},           {"Plan", false},
        // A dotless ı is no i: its word is no "sign".
        {"Sıgn", false},
    };
    for (const Row& row : rows) EXPECT_EQ(has_forbidden_word(row.name), row.forbidden) << row.name;
}

// A half rounds away from zero on both sides: 150 is 1.5 and gives 2, -50 is -0.5 and gives -1,
// but -49 gives 0. The cap is 10 either way, so -2000 gives -10 and not -20. The INT64_MAX row
// fails if a rounding half is added before the value is limited, since that sum overflows.
TEST(ScrollNotches, OnePerHundredRoundedAndCapped) {
    const std::vector<std::pair<std::int64_t, int>> rows{{149, 1}, {150, 2},   {-2000, -10}, {40, 0},
                                                         {-49, 0}, {-50, -1}, {1000, 10},   {INT64_MAX, 10}};
    for (auto [dy, notches] : rows) EXPECT_EQ(scroll_notches(dy), notches) << dy;
}

// Kept apart from ::testing::Test, so a plain TEST can build a scene derived from it as a local
// object, as the typing table does for each row. The fixtures inherit both.
struct ExecutorScene : SessionScene {
    ExecutorScene() {
        // The model's screenshot is half the window's size.
        session.screenshot_width = 500;
        session.screenshot_height = 400;
    }
};

struct Executors : ::testing::Test, ExecutorScene {};

// A point has to lie more than 4 px inside the window. With the window from 100 to 1100 across, x
// = 104 and x = 1096 are refused and x = 106 passes.
TEST_F(Executors, ModelPointsMapThroughTheWindowAndStayFourPixelsInside) {
    add(ElementRole::Button, "Add", {300, 300, 80, 30});
    // The window starts at (100, 100) and one screenshot pixel is two on screen: 100 + 150 * 2 =
    // 400 and 100 + 110 * 2 = 320.
    EXPECT_EQ(screen_point(session, 150, 110), (std::pair<double, double>{400, 320}));
    struct Row {
        std::int64_t x, y;
        ActionResult expected;
    };
    // The edge is checked before the kind of control: the first four points have no button under
    // them either, yet they get the edge reply. The last one maps to (900, 700), well inside.
    const std::vector<Row> rows{
        {2, 200, outcome::Refused{"outside the EMR window"}},    // x = 104: 4 px inside
        {498, 200, outcome::Refused{"outside the EMR window"}},  // x = 1096
        {200, 2, outcome::Refused{"outside the EMR window"}},
        {-5, 200, outcome::Refused{"outside the EMR window"}},
        {400, 300, outcome::Refused{"not a text box, dropdown or button"}},  // only the window there
    };
    for (const Row& row : rows) {
        EXPECT_EQ(perform_action(session, action::Click{row.x, row.y, {}}), row.expected) << row.x << "," << row.y;
    }
    // The refusal has to be decided before the pointer moves, or events would hold at least a
    // "move".
    EXPECT_TRUE(input->events.empty());
    EXPECT_TRUE(session.recorded.empty());
    // 2.5 px in the screenshot is 105 on screen: inside.
    session.window_rect = {100, 100, 1000, 800};
    add(ElementRole::Button, "Edge", {101, 300, 20, 20});
    // The point maps to (106, 300). That y is the button's top edge, which counts as part of the
    // button.
    EXPECT_EQ(perform_action(session, action::Click{3, 100, {}}), ActionResult(outcome::Done{}));
}

// The name "Add" is not unique here, so the recorded step needs the container and the index as
// well to tell the two buttons apart.
TEST_F(Executors, AModelClickOnAButtonIsRecordedWithItsAnchor) {
    auto visit = add(ElementRole::Pane, "Visit", {100, 100, 500, 400});
    add(ElementRole::Button, "Add", {200, 200, 100, 40}, visit);
    add(ElementRole::Button, "Add", {200, 300, 100, 40}, visit);
    ASSERT_EQ(perform_action(session, action::Click{75, 110, {}}), ActionResult(outcome::Done{}));  // (250, 320)
    EXPECT_EQ(input->events, (std::vector<std::string>{"move 250,320", "down", "up"}));
    // Milliseconds. The 40 and 30 come with clicks on the other kinds of control too; what follows
    // depends on the kind, and for a button it is one wait of 250.
    EXPECT_EQ(waits, (std::vector<long>{40, 30, 250}));
    EXPECT_EQ(session.action_count, 1u);
    EXPECT_EQ(session.clicked, std::vector<std::string>{"Add"});
    step::Click expected;
    expected.label = "Add";
    expected.kind = ControlKind::Button;
    expected.container = "Visit";
    // The index counts from 0 among controls of the same label: the "Add" at y = 200 is 0 and the
    // one at y = 300 is 1.
    expected.index = 1;
    // The clicked point as a share of the control's size: (250 - 200) / 100 = 0.5 across and (320
    // - 300) / 40 = 0.5 down.
    expected.rel = {0.5, 0.5};
    ASSERT_EQ(session.recorded.size(), 1u);
    EXPECT_EQ(session.recorded[0], RecipeStep(expected));
}

// A forbidden name wins over other reasons: the first row's control also has the wrong kind and a
// point outside the window, yet the reply is about "Sign".
TEST_F(Executors, ClickControlRefusesInItsOrder) {
    auto sign = add(ElementRole::Button, "Sign", {300, 300, 80, 30});
    add(ElementRole::Button, "Signature", {500, 300, 80, 30});
    auto send = add(ElementRole::Button, "Send", {700, 300, 80, 30});
    struct Row {
        const char* name;
        ElementInfo element;
        double x, y;
        ActionResult expected;
        std::uint64_t refusals;
    };
    // The point (340, 315) lies on the "Sign" button. Rows two and three still get the replies for
    // kind and blank name, so both are checked before the control under the point is read.
    const std::vector<Row> rows{
        {"forbidden before anything", {"Sign", {}, {}, ControlKind::Other}, 0, 0,
         outcome::Refused{"'Sign' is never clicked"}, 1},
        {"kind other", {"Notes", {}, {}, ControlKind::Other}, 340, 315,
         outcome::Refused{"not a text box, dropdown or button"}, 0},
        {"no name", {"  ", {}, {}, ControlKind::Button}, 340, 315, outcome::Refused{"that control has no name"}, 0},
        {"at the edge", {"Signature", {}, {}, ControlKind::Button}, 104, 315,
         outcome::Refused{"outside the EMR window"}, 0},
        // A name given by the caller does not count: the control under the point does.
        {"a forbidden control under the point", {"Signature", {}, {}, ControlKind::Button}, 740, 315,
         outcome::Refused{"'Send' is never clicked"}, 1},
    };
    (void)sign;
    (void)send;
    for (const Row& row : rows) {
        // Reset for each row, so that the count belongs to a single call. Only the two forbidden
        // replies raise it.
        session.refusal_count = 0;
        EXPECT_EQ(click_control(session, row.element, row.x, row.y), row.expected) << row.name;
        EXPECT_EQ(session.refusal_count, row.refusals) << row.name;
        EXPECT_TRUE(input->events.empty()) << row.name;
    }
    // The log is not cleared between rows, so two lines after five calls show that the other three
    // refusals are not logged. The second line names the control found under the point, "Send",
    // and not the name the caller gave.
    EXPECT_EQ(sinks->lines, (std::vector<std::string>{"assist: refused a click on a forbidden control (Sign)",
                                                      "assist: refused a click on a forbidden control (Send)"}));

    // 301 is a process other than the EMR's. The name, kind and position are all fine in this
    // call, so the covering window alone causes the refusal.
    input->pid_at_points = 301;
    EXPECT_EQ(click_control(session, {"Signature", {}, {}, ControlKind::Button}, 540, 315),
              ActionResult(outcome::Refused{"another window covers that point"}));
    EXPECT_TRUE(input->events.empty());
}

// The caller's element is a snapshot that can be out of date. click_control reads the tree again
// at the point, so an old rectangle does not lead to a click on whatever is there now.
TEST_F(Executors, AControlGoneBeforeTheClickIsNotClicked) {
    auto plan = add_box("Plan", {300, 300, 200, 30});
    root->children.clear();  // the form was rebuilt without it
    // Without a rectangle the window itself is not found at the point either. With one, the point
    // would still hit the window, as (900, 700) does in the test of model points.
    root->rect = std::nullopt;
    EXPECT_EQ(click_control(session, {"Plan", {}, {300, 300, 200, 30}, ControlKind::Text}, 400, 315),
              ActionResult(outcome::Refused{"nothing there"}));
    EXPECT_TRUE(input->events.empty());
    EXPECT_EQ(session.action_count, 0u);
}

// These checks belong to the stage where the pointer is moved and pressed, and they end in Fatal
// where the earlier ones end in Refused. None of the four failed calls may count as a click, which
// the last two lines check together.
TEST_F(Executors, ClickAtChecksTheWindowUnderThePointerAndThePointer) {
    add(ElementRole::Button, "Add", {300, 300, 80, 30});
    const ElementInfo add_button{"Add", {}, {300, 300, 80, 30}, ControlKind::Button};

    input->pointer_stuck = true;
    EXPECT_EQ(click_control(session, add_button, 340, 315),
              ActionResult(outcome::Fatal{std::string("The pointer did not reach the target")}));
    input->pointer_stuck = false;

    int asked = 0;
    input->pid_at = [&](std::int32_t, std::int32_t) -> std::optional<std::uint32_t> {
        // The first two lookups come before the pointer arrives and still see the EMR; the third
        // sees process 301. The test depends on that number: one more early lookup in
        // click_control would change the reply to "another window covers that point".
        return ++asked <= 2 ? emr_pid : 301;  // covered once the pointer is there
    };
    EXPECT_EQ(click_control(session, add_button, 340, 315),
              ActionResult(outcome::Fatal{std::string("The window under the pointer changed; not clicked")}));
    input->pid_at = nullptr;

    // The process at the point is the EMR's again, so here the foreground window alone stops the
    // click. Both have to be right.
    fake.desk.wins.foreground = 99;
    EXPECT_EQ(click_control(session, add_button, 340, 315),
              ActionResult(outcome::Fatal{std::string("The window under the pointer changed; not clicked")}));
    fake.desk.wins.foreground = emr_window;

    // The text of the failed input call is passed on unchanged as the Fatal reason.
    input->refuse = std::string(platform::input_refused_text);
    EXPECT_EQ(click_control(session, add_button, 340, 315),
              ActionResult(outcome::Fatal{std::string(platform::input_refused_text)}));
    EXPECT_EQ(session.action_count, 0u);
    EXPECT_TRUE(session.clicked.empty());
}

// After the common 40 and 30 the kind decides: a Select gets Escape and two waits of 150, while a
// Text box is polled until it has the focus.
TEST_F(Executors, ClickWaitsAfterTheClickByKind) {
    auto province = add(ElementRole::ComboBox, "Province", {300, 300, 150, 30});
    auto plan = add_box("Plan", {300, 400, 200, 30});
    ASSERT_EQ(click_control(session, {"Province", {}, {300, 300, 150, 30}, ControlKind::Select}, 375, 315),
              ActionResult(outcome::Done{}));
    // The Escape closes the list that a click on a combo opens. select_in_dropdown relies on this
    // same sequence and types the value after it.
    EXPECT_EQ(input->events, (std::vector<std::string>{"move 375,315", "down", "up", "key Escape"}));
    EXPECT_EQ(waits, (std::vector<long>{40, 30, 150, 150}));

    input->events.clear();
    waits.clear();
    // The focus never lands: 16 looks, and the click still counts.
    EXPECT_EQ(click_control(session, {"Plan", {}, {300, 400, 200, 30}, ControlKind::Text}, 400, 415),
              ActionResult(outcome::Refused{"the focus did not land in 'Plan'"}));
    // Sixteen looks have fifteen waits of 100 between them, so a box that never takes the focus
    // costs 1.5 seconds before the refusal.
    EXPECT_EQ(waits, (std::vector<long>{40, 30, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100,
                                        100}));
    // The mouse events have already gone out when the focus is found missing, so this click counts
    // towards the action limit. A Refused reply therefore does not mean that nothing was clicked.
    EXPECT_EQ(session.action_count, 2u);
    EXPECT_EQ(session.clicked, (std::vector<std::string>{"Province", "Plan"}));

    waits.clear();
    focus(plan);
    EXPECT_EQ(click_control(session, {"Plan", {}, {300, 400, 200, 30}, ControlKind::Text}, 400, 415),
              ActionResult(outcome::Done{}));
    // The first look already finds the focus in the box, so no wait of 100 is added.
    EXPECT_EQ(waits, (std::vector<long>{40, 30}));
    (void)province;
}

// Two signs mark an open list: the focus is on a menu item, or the focused combo says it is
// expanded. A focused combo that says nothing counts as closed, even with a menu item among its
// children.
TEST_F(Executors, EnterOnlyInAnOpenList) {
    auto province = add(ElementRole::ComboBox, "Province", {300, 300, 150, 30});
    auto item = add(ElementRole::MenuItem, "Ontario", {300, 330, 150, 30}, province);
    focus(province);
    EXPECT_EQ(perform_action(session, action::Key{KeyName::Enter}),
              ActionResult(outcome::Refused{"Enter is only for picking from an open list"}));
    EXPECT_EQ(sinks->lines, std::vector<std::string>{"assist: refused Enter outside an open list"});
    EXPECT_TRUE(input->events.empty());
    focus(item);  // an open menu's item has the focus
    EXPECT_EQ(perform_action(session, action::Key{KeyName::Enter}), ActionResult(outcome::Done{}));
    // The fake leaves the focus on the item, so this second Enter is judged anew and allowed for
    // the same reason as the first.
    EXPECT_EQ(perform_action(session, action::Key{KeyName::Enter}), ActionResult(outcome::Done{}));
    province->expanded = true;  // a toolkit that says so on the combo itself
    focus(province);
    EXPECT_EQ(perform_action(session, action::Key{KeyName::Tab}), ActionResult(outcome::Done{}));
    EXPECT_EQ(perform_action(session, action::Key{KeyName::Enter}), ActionResult(outcome::Done{}));
    EXPECT_EQ(input->events, (std::vector<std::string>{"key Enter", "key Enter", "key Tab", "key Enter"}));
    // Three Enters and one Tab. The Enter refused at the start is not counted.
    EXPECT_EQ(session.action_count, 4u);
    EXPECT_EQ(session.recorded.back(), RecipeStep(step::Key{KeyName::Enter}));
}

// The centre is 100 + 1000 / 2 = 600 and 100 + 800 / 2 = 500. A wheel event goes by the pointer's
// position, so the move has to come first.
TEST_F(Executors, ScrollsByNotchesFromTheWindowsCentre) {
    const std::vector<std::pair<std::int64_t, std::vector<std::string>>> rows{
        {149, {"move 600,500", "wheel 1"}},
        {150, {"move 600,500", "wheel 2"}},
        {-2000, {"move 600,500", "wheel -10"}},
        {40, {"move 600,500"}},  // no wheel event, but counted, waited and recorded
    };
    std::uint64_t count = 0;
    for (const auto& [dy, events] : rows) {
        input->events.clear();
        waits.clear();
        EXPECT_EQ(perform_action(session, action::Scroll{dy}), ActionResult(outcome::Done{})) << dy;
        EXPECT_EQ(input->events, events) << dy;
        EXPECT_EQ(waits, (std::vector<long>{40, 300})) << dy;
        EXPECT_EQ(session.action_count, ++count) << dy;
        // The step keeps the dy that was asked for and not the notches: -2000 is recorded as -2000
        // although the wheel turned by -10.
        EXPECT_EQ(session.recorded.back(), RecipeStep(step::Scroll{dy})) << dy;
    }
}

// The guard runs before the action is carried out, whatever its type: the stop flag ends a scroll
// before its move, and the action count ends even a Done.
TEST_F(Executors, GuardEndsBecomeFatal) {
    session.stop_flag->store(true);
    EXPECT_EQ(perform_action(session, action::Scroll{100}), ActionResult(outcome::Fatal{readiness::Stopped{}}));
    session.stop_flag->store(false);
    // Sixty actions have been taken at this point, so the next one is not begun.
    session.action_count = 60;
    EXPECT_EQ(perform_action(session, action::Done{}),
              ActionResult(outcome::Fatal{std::string("Stopped after 60 actions")}));
    EXPECT_TRUE(input->events.empty());
}

// The flow decides which names exist, not the values: "other" has a value and is still unknown. A
// value of blanks only is treated like a missing one.
TEST(ResolvePlaceholder, RefusesUnknownBlankAndUntypableValues) {
    const tavo::Flow flow{"visit", "Visit", {}, {"concern", "plan"}, {{"province", "Province"}}};
    const tavo::FlowValues values{{"concern", "  Cough "},  {"plan", "   "},         {"province", "Ontario"},
                                  {"other", "x"}};
    struct Row {
        const char* reference;
        tavo::FlowValues values;
        std::expected<std::pair<std::string, std::string>, std::string> expected;
    };
    // Works on a copy, so one row's bad value does not reach the next row.
    auto with = [&](std::string value) {
        auto copy = values;
        copy["concern"] = std::move(value);
        return copy;
    };
    const std::string line_break = "a value with a line break is not typed";
    const std::string control = "a value with a control character is not typed";
    // Braces, blanks and capitals in the reference are ignored, so "{ Concern }" finds "concern",
    // but the value comes back unchanged with its outer blanks. Literals such as "a\x1b" "b" are
    // split because a \x escape takes every hex digit after it, and b is one; unsplit, it would
    // name another character.
    const std::vector<Row> rows{
        {"{ Concern }", values, std::pair<std::string, std::string>{"concern", "  Cough "}},
        {"province", values, std::pair<std::string, std::string>{"province", "Ontario"}},
        {"other", values, std::unexpected("unknown placeholder {other}")},
        {"", values, std::unexpected("unknown placeholder {}")},
        {"plan", values, std::unexpected("no value for {plan}")},
        {"plan", {}, std::unexpected("no value for {plan}")},
        {"concern", with("a\nb"), std::unexpected(line_break)},
        {"concern", with("a\rb"), std::unexpected(line_break)},
        {"concern", with("a\u2028b"), std::unexpected(line_break)},
        {"concern", with("a\u2029b"), std::unexpected(line_break)},
        {"concern", with("a\tb"), std::unexpected(control)},
        {"concern", with("a\bb"), std::unexpected(control)},
        {"concern", with("a\x1b" "b"), std::unexpected(control)},
        {"concern", with("a\x7f" "b"), std::unexpected(control)},
        {"concern", with("a\u0085b"), std::unexpected(control)},
        {"concern", with("a\u009fb"), std::unexpected(control)},
        {"concern", with("Héllo Ŧ€ ω 😀 dé"), std::pair<std::string, std::string>{"concern", "Héllo Ŧ€ ω 😀 dé"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(resolve_placeholder(flow, row.values, row.reference), row.expected) << row.reference;
    // select_label compares exactly and does not fold case. Give it the name as
    // resolve_placeholder returns it, "province", and not the reference as it was written.
    EXPECT_EQ(select_label(flow.selects, "province"), "Province");
    EXPECT_EQ(select_label(flow.selects, "Province"), std::nullopt);
}

// The on_type hook holds this, so a scene must not be copied or moved once it is built.
struct TypingScene : ExecutorScene {
    fakes::FakeElementPtr plan;
    TypingScene() {
        auto visit = add(ElementRole::Pane, "Visit", {100, 100, 600, 500});
        plan = add_box("Plan", {200, 200, 300, 30}, visit);
        focus(plan);
        // Typing lands in the focused box.
        input->on_type = [this](std::u32string_view text) {
            // The text is appended, so anything already in the box shows up when it is read back.
            // With no focus, or an element without a value, the typed text goes nowhere.
            if (auto focused = std::dynamic_pointer_cast<fakes::FakeElement>(fake.desk.tree.focused);
                focused && focused->value)
                focused->value->text += tavo::to_utf8(text);
        };
    }
};

struct Typing : ::testing::Test, TypingScene {};

TEST_F(Typing, TypesIntoTheEmptyFocusedBoxAndRecordsIt) {
    ASSERT_EQ(type_into_box(session, "{Plan}"), ActionResult(outcome::Done{}));
    EXPECT_EQ(input->events, std::vector<std::string>{"type Rest"});
    EXPECT_EQ(waits, std::vector<long>{120});
    EXPECT_EQ(session.action_count, 1u);
    step::Type expected;
    expected.label = "Plan";
    expected.kind = ControlKind::Text;
    expected.container = "Visit";
    expected.index = 0;
    // The step names the placeholder and not the typed "Rest", so the value itself stays out of
    // the recorded step.
    expected.placeholder = "plan";
    ASSERT_EQ(session.recorded.size(), 1u);
    EXPECT_EQ(session.recorded[0], RecipeStep(expected));
}

// Here typed means that the input was asked to type, and count that the action counted. The last
// two rows separate them: the typing call was made and failed, so there is an event but no counted
// action.
TEST(TypingTable, RefusalsAndEnds) {
    struct Row {
        const char* name;
        std::function<void(TypingScene&)> arrange;
        std::string placeholder;
        ActionResult expected;
        bool typed;
        std::uint64_t count;
    };
    // Blanks alone count as an empty box. Typing then leaves "  Rest" in it, and the read-back
    // still matches because outer blanks are ignored.
    const std::vector<Row> rows{
        {"unknown", [](TypingScene&) {}, "allergies", outcome::Refused{"unknown placeholder {allergies}"}, false, 0},
        {"a drop-down's value", [](TypingScene&) {}, "province", outcome::Refused{"{province} is a dropdown: use select"},
         false, 0},
        {"no focus", [](TypingScene& t) { t.focus(nullptr); }, "plan", outcome::Refused{"no text box has the focus"}, false,
         0},
        {"a button has the focus",
         [](TypingScene& t) { t.focus(t.add(ElementRole::Button, "Add", {200, 300, 80, 30})); }, "plan",
         outcome::Refused{"no text box has the focus"}, false, 0},
        {"the box holds text", [](TypingScene& t) { t.plan->value->text = " x "; }, "plan",
         outcome::Refused{"'Plan' already has text"}, false, 0},
        {"the box holds blanks only", [](TypingScene& t) { t.plan->value->text = "  "; }, "plan", outcome::Done{}, true, 1},
        {"stopped",
         [](TypingScene& t) { t.input->typing_result = std::unexpected(platform::TypingStopped{}); }, "plan",
         outcome::Fatal{readiness::Stopped{}}, true, 0},
        {"refused keys",
         [](TypingScene& t) {
             t.input->typing_result = std::unexpected(std::string("Keys were held while typing; nothing was typed"));
         },
         "plan", outcome::Fatal{std::string("Keys were held while typing; nothing was typed")}, true, 0},
    };
    for (const Row& row : rows) {
        // Built anew for each row, since arrange changes the focus, the box's text or the typing
        // result, and a shared scene would carry that into the next row.
        TypingScene t;
        row.arrange(t);
        EXPECT_EQ(type_into_box(t.session, row.placeholder), row.expected) << row.name;
        EXPECT_EQ(!t.input->events.empty(), row.typed) << row.name;
        EXPECT_EQ(t.session.action_count, row.count) << row.name;
    }
}

TEST_F(Typing, AReadBackThatDiffersIsRefusedButCounted) {
    // This replaces the scene's hook and leaves the box one letter short, so reading it back gives
    // "Res" where "Rest" was typed.
    input->on_type = [this](std::u32string_view) { plan->value->text = "Res"; };
    EXPECT_EQ(type_into_box(session, "plan"), ActionResult(outcome::Refused{"the text did not land in 'Plan'"}));
    // The keys were sent, so the action counts, but only text confirmed by the read-back becomes a
    // recorded step.
    EXPECT_EQ(session.action_count, 1u);
    EXPECT_TRUE(session.recorded.empty());
    // Blanks around the value count as the value.
    plan->value->text = "";
    // The box had to be emptied first; with "Res" still in it the reply would be that 'Plan'
    // already has text.
    input->on_type = [this](std::u32string_view) { plan->value->text = "  Rest "; };
    EXPECT_EQ(type_into_box(session, "plan"), ActionResult(outcome::Done{}));
}

// Two combos share the label "Province", one in each pane: Visit covers y from 100 to 400 and
// Orders from 400 to 700. The focus starts in a text box, so a drop-down has to be clicked before
// anything can be typed into it.
struct ChoosingScene : ExecutorScene {
    fakes::FakeElementPtr visit, orders, province, orders_province, concern;
    ChoosingScene() {
        visit = add(ElementRole::Pane, "Visit", {100, 100, 600, 300});
        orders = add(ElementRole::Pane, "Orders", {100, 400, 600, 300});
        province = add(ElementRole::ComboBox, "Province", {200, 200, 150, 30}, visit);
        orders_province = add(ElementRole::ComboBox, "Province", {200, 500, 150, 30}, orders);
        concern = add_box("Concern", {200, 300, 300, 30}, visit);
        focus(concern);
        // A click on a combo focuses it.
        input->pid_at = [this](std::int32_t x, std::int32_t y) -> std::optional<std::uint32_t> {
            // The last point asked about stands in for the pointer's position, which
            // focus_clicked_combo then uses.
            pointer_at = {x, y};
            return emr_pid;
        };
    }
    std::pair<std::int32_t, std::int32_t> pointer_at{0, 0};
    // The focus does not follow a click by itself in this scene; a test that wants it to calls
    // this from its sleep hook. Both combos must keep a rectangle, since it is dereferenced
    // without a check.
    void focus_clicked_combo() {
        for (auto& combo : {province, orders_province}) {
            const auto& r = *combo->rect;
            if (pointer_at.first >= r.x && pointer_at.first < r.x + r.width && pointer_at.second >= r.y &&
                pointer_at.second < r.y + r.height)
                focus(combo);
        }
    }
};

struct Choosing : ::testing::Test, ChoosingScene {};

TEST_F(Choosing, ClicksTheDropDownByItsLabelAndTypesTheValue) {
    // This replaces the fixture's sleep, so it has to log the waits itself, or the check on waits
    // below would find none.
    session.sleep = [this](std::chrono::milliseconds wait) {
        waits.push_back(static_cast<long>(wait.count()));
        focus_clicked_combo();
    };
    Anchor anchor{"Province", "Orders", std::nullopt, ControlKind::Select};
    ASSERT_EQ(select_in_dropdown(session, "province", anchor), ActionResult(outcome::Done{}));
    // (275, 515) is the middle of the combo in Orders: 200 + 150 / 2 and 500 + 30 / 2.
    EXPECT_EQ(input->events,
              (std::vector<std::string>{"move 275,515", "down", "up", "key Escape", "type Ontario"}));
    // The first four waits are those of a click on a Select; the fifth goes with the typed value.
    EXPECT_EQ(waits, (std::vector<long>{40, 30, 150, 150, 150}));
    EXPECT_EQ(session.action_count, 2u) << "the click and the chosen value";
    step::Select expected;
    expected.label = "Province";
    expected.kind = ControlKind::Select;
    expected.container = "Orders";
    // The index is 0 although another "Province" stands in Visit, because it is counted within the
    // container "Orders".
    expected.index = 0;
    expected.placeholder = "province";
    EXPECT_EQ(session.recorded.back(), RecipeStep(expected));
}

TEST_F(Choosing, TypesIntoAFocusedDropDownWithoutClicking) {
    focus(province);
    // With no anchor the label comes from the flow's selects. The focused combo already bears it,
    // so the click is left out.
    ASSERT_EQ(select_in_dropdown(session, "{Province}", std::nullopt), ActionResult(outcome::Done{}));
    EXPECT_EQ(input->events, std::vector<std::string>{"type Ontario"});
}

TEST_F(Choosing, RefusalsAndMisses) {
    session.flow.selects.clear();
    // The flow now knows the name but has no label for it. Without this entry the reply would be
    // "unknown placeholder {province}".
    session.flow.placeholders.push_back("province");
    EXPECT_EQ(select_in_dropdown(session, "province", std::nullopt),
              ActionResult(outcome::Refused{"{province} is not a dropdown"}));
    // An anchor gives the label when the flow has none.
    EXPECT_EQ(select_in_dropdown(session, "province", Anchor{"County", {}, {}, {}}),
              ActionResult(outcome::Missing{"County"}));
    // Two like-named drop-downs and no index: which one is not guessed.
    EXPECT_EQ(select_in_dropdown(session, "province", Anchor{"Province", {}, {}, {}}),
              ActionResult(outcome::Missing{"Province"}));
    EXPECT_TRUE(input->events.empty());

    // The focus never comes: logged with what has it.
    EXPECT_EQ(select_in_dropdown(session, "province", Anchor{"Province", {}, 1, {}}),
              ActionResult(outcome::Refused{"'Province' did not take the focus"}));
    EXPECT_EQ(sinks->lines.back(), "assist: dropdown 'Province' did not take the focus; focused now: Concern (text)");
    // The anchor names no container, so its index 1 counts over the whole window and picks the
    // combo in Orders. There is no "type Ontario", which would have gone into Concern, where the
    // focus still is.
    EXPECT_EQ(input->events, (std::vector<std::string>{"move 275,515", "down", "up", "key Escape"}));
}

}  // namespace
}  // namespace assist_test
