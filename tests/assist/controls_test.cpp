// The EMR's controls as Assist reads them: kinds, containers, labels, the control under a
// point and the focused one, the name search, anchors and the two point conversions.
#include <gtest/gtest.h>

#include "assist/controls.h"
#include "session_fixture.h"

namespace assist_test {
namespace {

using namespace tavo::assist;
using platform::ElementRole;
using platform::ScreenRect;

struct Controls : ::testing::Test, SessionScene {};

// Only edits and documents take text and only combo boxes select. List items, check boxes and
// radio buttons count as buttons because they are operated by a click, while tree items and table
// cells fall under Other.
TEST_F(Controls, KindsFromRoles) {
    const std::vector<std::pair<ElementRole, ControlKind>> rows{
        {ElementRole::Edit, ControlKind::Text},         {ElementRole::Document, ControlKind::Text},
        {ElementRole::ComboBox, ControlKind::Select},   {ElementRole::Button, ControlKind::Button},
        {ElementRole::Hyperlink, ControlKind::Button},  {ElementRole::MenuItem, ControlKind::Button},
        {ElementRole::TabItem, ControlKind::Button},    {ElementRole::ListItem, ControlKind::Button},
        {ElementRole::CheckBox, ControlKind::Button},   {ElementRole::RadioButton, ControlKind::Button},
        {ElementRole::Label, ControlKind::Other},       {ElementRole::Pane, ControlKind::Other},
        {ElementRole::TreeItem, ControlKind::Other},    {ElementRole::TableCell, ControlKind::Other},
        {ElementRole::Other, ControlKind::Other},
    };
    for (auto [role, kind] : rows) EXPECT_EQ(control_kind_of(role), kind) << static_cast<int>(role);
}

// The walk goes up from the control's parent, skips unnamed elements and roles that do not group,
// and ends at a Document, at the window or after twelve ancestors.
TEST_F(Controls, ContainerIsTheNearestNamedGroupBelowTheWindow) {
    auto group = add(ElementRole::Group, "  Vital signs  ", {100, 100, 500, 500});
    // A name made of blanks counts as no name, so the walk passes this pane and reaches the group
    // above it.
    auto unnamed = add(ElementRole::Pane, " ", {100, 100, 500, 500}, group);
    auto label = add(ElementRole::Label, "Pulse label", {100, 100, 50, 20}, unnamed);
    auto box = add_box("Pulse", {150, 100, 100, 20}, label);
    EXPECT_EQ(element_container(fake.app, box), "Vital signs") << "a label is no container; blanks are trimmed";
    EXPECT_EQ(element_container(fake.app, group), std::nullopt) << "the window itself is no container";

    // The page has a name and lies inside a named group, yet neither is returned: the Document
    // ends the walk without being a container itself.
    auto page = add(ElementRole::Document, "Page", {100, 100, 500, 500}, group);
    auto in_page = add_box("Name", {150, 150, 100, 20}, page);
    EXPECT_EQ(element_container(fake.app, in_page), std::nullopt) << "a Document between stops the walk";

    // Names are cut at 120, so of the 130 letters and the two-byte character after them only 120
    // letters remain.
    auto long_group = add(ElementRole::Custom, std::string(130, 'x') + "é", {100, 100, 500, 500});
    auto inside = add_box("Dose", {150, 150, 100, 20}, long_group);
    EXPECT_EQ(element_container(fake.app, inside), std::string(120, 'x'));

    // Twelve unnamed ancestors are looked at, not a thirteenth.
    auto deep_group = add(ElementRole::Window, "Dialog", {100, 100, 500, 500});
    auto at = deep_group;
    // Eleven panes make the dialog the twelfth ancestor, the last one looked at. One more pane
    // below makes it the thirteenth and out of reach.
    for (int i = 0; i < 11; ++i) at = add(ElementRole::Pane, "", {100, 100, 500, 500}, at);
    EXPECT_EQ(element_container(fake.app, add_box("Eleven", {150, 150, 10, 10}, at)), "Dialog");
    at = add(ElementRole::Pane, "", {100, 100, 500, 500}, at);
    EXPECT_EQ(element_container(fake.app, add_box("Twelve", {150, 150, 10, 10}, at)), std::nullopt);
}

// The deepest element under the point is often only a caption or a pane, so the lookup climbs to
// the nearest usable control. An unnamed control borrows its label from a label inside it or from
// a named group around it.
TEST_F(Controls, ElementAtPointTakesTheNearestControlAndItsLabel) {
    auto visit = add(ElementRole::Pane, "Visit", {100, 100, 600, 400});
    auto button = add(ElementRole::Button, "", {200, 200, 100, 40}, visit);
    add(ElementRole::Label, " Add ", {210, 210, 80, 20}, button);
    auto plan = add_box("Plan", {200, 300, 300, 30}, visit);
    auto unnamed_box = add_box("", {200, 350, 300, 30}, visit);
    // A Group's name can serve as both label and container, as this one does for its unnamed box.
    // A Pane's name serves as container only, which is why the box under "Visit" keeps an empty
    // label.
    auto caption = add(ElementRole::Group, "Allergies", {500, 100, 100, 100}, visit);
    auto caption_box = add_box("", {510, 110, 80, 30}, caption);

    EXPECT_EQ(element_at_point(fake.app, 250, 220, emr_pid),
              (ElementInfo{"Add", "Visit", {200, 200, 100, 40}, ControlKind::Button}))
        << "the label under the point belongs to its button, which takes the label's text";
    EXPECT_EQ(element_at_point(fake.app, 250, 310.4, emr_pid),
              (ElementInfo{"Plan", "Visit", {200, 300, 300, 30}, ControlKind::Text}));
    EXPECT_EQ(element_at_point(fake.app, 250, 360, emr_pid),
              (ElementInfo{"", "Visit", {200, 350, 300, 30}, ControlKind::Text}))
        << "a pane's name is no label";
    EXPECT_EQ(element_at_point(fake.app, 520, 120, emr_pid),
              (ElementInfo{"Allergies", "Allergies", {510, 110, 80, 30}, ControlKind::Text}));
    // A hit on an element that is no control gives an empty record, whereas a point on nothing, or
    // on another process's element, gives no value at all.
    EXPECT_EQ(element_at_point(fake.app, 650, 450, emr_pid), ElementInfo{}) << "only panes there: kind other";
    EXPECT_EQ(element_at_point(fake.app, 250, 310, emr_pid + 1), std::nullopt) << "another process's control";
    EXPECT_EQ(element_at_point(fake.app, 5000, 5000, emr_pid), std::nullopt);
    (void)plan;
    (void)unnamed_box;
    (void)caption_box;
}

// Focus can rest on an unnamed button that covers the real control. Looking again at the point
// under it finds the combo box, whose name and kind are the useful ones.
TEST_F(Controls, FocusedComboBehindItsToggleButton) {
    auto visit = add(ElementRole::Pane, "Visit", {100, 100, 600, 400});
    auto combo = add(ElementRole::ComboBox, "Province", {200, 200, 150, 30}, visit);
    // GTK's inner toggle button: unnamed, over the combo, not its child.
    auto toggle = add(ElementRole::Button, "", {200, 200, 150, 30}, visit);
    toggle->rect = ScreenRect{200, 200, 150, 30};
    focus(toggle);
    // The point lookup meets the combo first (it comes first among the pane's children).
    EXPECT_EQ(focused_element_info(fake.app),
              (ElementInfo{"Province", "Visit", {200, 200, 150, 30}, ControlKind::Select}));
    // Nothing else lies under this button, so the second look finds no better control and the
    // button itself is reported with its empty label.
    auto lone = add(ElementRole::Button, "", {400, 200, 30, 30}, visit);
    focus(lone);
    EXPECT_EQ(focused_element_info(fake.app), (ElementInfo{"", "Visit", {400, 200, 30, 30}, ControlKind::Button}));
    focus(nullptr);
    EXPECT_EQ(focused_element_info(fake.app), std::nullopt);
    (void)combo;
}

// Six controls share the name and two are kept. The hidden one, the read-only edit, the one too
// near the window's edge and the plain label drop out.
TEST_F(Controls, FindByNameKeepsUsableControlsWellInsideTheWindow) {
    auto visit = add(ElementRole::Pane, "Visit", {100, 100, 1000, 800});
    auto shown = add(ElementRole::Button, "Add", {200, 200, 80, 30}, visit);
    auto hidden = add(ElementRole::Button, "Add", {300, 200, 80, 30}, visit);
    hidden->showing = false;
    auto read_only = add(ElementRole::Edit, "Add", {400, 200, 80, 30}, visit);
    // The value is marked read-only, which rules out an edit whose role alone would make it
    // usable.
    read_only->value = platform::ElementValue{"", true};
    // The centre decides, not the corner: widths 8 and 10 from x 100 put it at 104 and 105, one on
    // each side of the limit.
    add(ElementRole::Button, "Add", {100, 200, 8, 30}, visit);  // centre 104: on the edge
    add(ElementRole::Button, "Add", {100, 200, 10, 30}, visit);  // centre 105: inside
    add(ElementRole::Label, "Add", {600, 200, 80, 30}, visit);
    auto found = find_elements_by_name(fake.app, session.window_rect, emr_window, "Add");
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 2u);
    EXPECT_EQ((*found)[0].rect, shown->rect.value());
    EXPECT_EQ((*found)[1].rect, (ScreenRect{100, 200, 10, 30}));

    // Nothing usable but a control of kind other: that one, as a button with the searched name.
    auto only_label = find_elements_by_name(fake.app, session.window_rect, emr_window, "Notes");
    ASSERT_TRUE(only_label);
    EXPECT_TRUE(only_label->empty());
    add(ElementRole::Label, "Notes", {600, 300, 80, 30}, visit);
    EXPECT_EQ(find_elements_by_name(fake.app, session.window_rect, emr_window, "Notes"),
              (std::vector<ElementInfo>{{"Notes", "Visit", {600, 300, 80, 30}, ControlKind::Button}}));

    // An accessibility tree that cannot be reached gives no value, which callers can tell from an
    // empty list, meaning that nothing has the name.
    fake.desk.tree.unreachable = true;
    EXPECT_EQ(find_elements_by_name(fake.app, session.window_rect, emr_window, "Add"), std::nullopt);
}

// When the window holds a Document the search stays inside it, so the toolbar's Back button does
// not compete with the page's own.
TEST_F(Controls, FindByNameSearchesInsideThePageAndLooksAtThirtyTwo) {
    add(ElementRole::Button, "Back", {150, 150, 40, 30});  // the browser's toolbar
    auto page = add(ElementRole::Document, "Chart", {100, 200, 1000, 700});
    add(ElementRole::Button, "Save", {150, 300, 40, 30}, page);
    auto back = add(ElementRole::Button, "Back", {150, 400, 40, 30}, page);
    auto found = find_elements_by_name(fake.app, session.window_rect, emr_window, "Back");
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(found->front().rect, back->rect.value());

    // Forty matches are offered to show the cap: the list ends at 32.
    for (int i = 0; i < 40; ++i) add(ElementRole::Button, "Row", {150.0 + i, 500, 20, 20}, page);
    EXPECT_EQ(find_elements_by_name(fake.app, session.window_rect, emr_window, "Row")->size(), 32u);
}

// Without an index the match has to be the only candidate, since guessing among three like buttons
// could click the wrong one. With an index it is picked by position, counted from 0. The container
// is compared only when the anchor has a kind.
TEST(Anchors, MatchByLabelKindContainerAndIndex) {
    const std::vector<ElementInfo> elements{
        {"Add", "Visit", {0, 0, 10, 10}, ControlKind::Button},
        {"Add", "Visit", {0, 20, 10, 10}, ControlKind::Button},
        {"Add", "Visit", {0, 40, 10, 10}, ControlKind::Button},
        {"Add", "Orders", {0, 60, 10, 10}, ControlKind::Button},
        {"Concern", std::nullopt, {0, 80, 10, 10}, ControlKind::Text},
    };
    struct Row {
        const char* name;
        Anchor anchor;
        // Each element has its own y, so this one number tells which was matched.
        std::optional<double> y;  // of the match
    };
    const std::vector<Row> rows{
        {"second of three", {"Add", "Visit", 1, ControlKind::Button}, 20},
        {"three without index", {"Add", "Visit", std::nullopt, ControlKind::Button}, std::nullopt},
        {"index past the end", {"Add", "Visit", 3, ControlKind::Button}, std::nullopt},
        {"the only one in its container", {"Add", "Orders", std::nullopt, ControlKind::Button}, 60},
        {"the only one, index 0", {"Add", "Orders", 0, ControlKind::Button}, 60},
        {"the only one, index 1", {"Add", "Orders", 1, ControlKind::Button}, std::nullopt},
        {"no kind: container not compared", {"Concern", "Visit", std::nullopt, std::nullopt}, 80},
        {"another kind", {"Concern", std::nullopt, std::nullopt, ControlKind::Select}, std::nullopt},
        {"no container against one", {"Concern", "Visit", std::nullopt, ControlKind::Text}, std::nullopt},
        {"a label differing in case", {"add", "Orders", std::nullopt, ControlKind::Button}, std::nullopt},
        {"no kind: all four", {"Add", std::nullopt, 3, std::nullopt}, 60},
    };
    for (const Row& row : rows) {
        auto match = match_anchor(elements, row.anchor);
        EXPECT_EQ(match ? std::optional<double>(match->rect.y) : std::nullopt, row.y) << row.name;
    }
    // A click carries all four anchor parts over unchanged. Key presses and scrolls aim at no
    // control, so they have no anchor.
    step::Click click;
    click.label = "Add";
    click.container = "Visit";
    click.index = 2;
    click.kind = ControlKind::Button;
    EXPECT_EQ(step_anchor(click), (Anchor{"Add", "Visit", 2, ControlKind::Button}));
    EXPECT_EQ(step_anchor(step::Key{KeyName::Tab}), std::nullopt);
    EXPECT_EQ(step_anchor(step::Scroll{100}), std::nullopt);
}

// The index is the control's place among those with the same label, container and kind. The Add
// under Orders therefore starts again at 0 although three others come before it in the tree.
TEST_F(Controls, AnchorIndexAmongLikeNamedControls) {
    auto visit = add(ElementRole::Pane, "Visit", {100, 100, 1000, 800});
    auto orders = add(ElementRole::Pane, "Orders", {100, 100, 1000, 800});
    for (double y : {200.0, 300.0, 400.0}) add(ElementRole::Button, "Add", {200, y, 80, 30}, visit);
    add(ElementRole::Button, "Add", {200, 500, 80, 30}, orders);
    add(ElementRole::Button, "Sign", {200, 600, 80, 30}, orders);
    // The control is recognised by its position with a small tolerance: 1.5 away from the button
    // at 300 is still the second one, 3 away is none of the three.
    EXPECT_EQ(anchor_index(session, {"Add", "Visit", {200, 301.5, 80, 30}, ControlKind::Button}), 1u);
    EXPECT_EQ(anchor_index(session, {"Add", "Visit", {200, 303, 80, 30}, ControlKind::Button}), std::nullopt);
    EXPECT_EQ(anchor_index(session, {"Add", "Orders", {200, 500, 80, 30}, ControlKind::Button}), 0u);
    EXPECT_EQ(anchor_index(session, {"Sign", "Orders", {200, 600, 80, 30}, ControlKind::Button}), 0u);
    // No control has this name any more, and the answer is 0, not an empty value.
    EXPECT_EQ(anchor_index(session, {"Gone", "Orders", {200, 600, 80, 30}, ControlKind::Button}), 0u);
}

// The two functions convert between screen points and fractions of a box. Both hold their result
// to the box, so a point recorded slightly outside still gives a usable fraction.
TEST(PointConversions, RelativePointAndBack) {
    const platform::ScreenRect box{100, 200, 50, 20};
    // The point (90, 300) lies left of and below the box and becomes (0, 1). A coordinate that is
    // not a number becomes the middle, 0.5.
    const std::vector<std::tuple<double, double, double, double>> relative{
        {100, 200, 0, 0}, {125, 210, 0.5, 0.5}, {150, 220, 1, 1}, {90, 300, 0, 1}, {NAN, 210, 0.5, 0.5}};
    for (auto [x, y, fx, fy] : relative)
        EXPECT_EQ(relative_point(box, x, y), (std::pair<double, double>{fx, fy})) << x << "," << y;
    EXPECT_EQ(relative_point({0, 0, 0, 0}, 0.5, 0.25), (std::pair<double, double>{0.5, 0.25})) << "size 0 counts as 1";

    // The way back stays one pixel inside the box, whose right edge is 150 and bottom edge 220:
    // fraction 1 gives 149 and 219, fraction 0 gives 101 and 201. Fractions outside 0 to 1 are
    // held to that range first.
    const std::vector<std::tuple<double, double, double, double>> inside{
        {0, 0, 101, 201}, {1, 1, 149, 219}, {0.5, 0.5, 125, 210}, {-3, 7, 101, 219}};
    for (auto [fx, fy, x, y] : inside)
        EXPECT_EQ(point_in_element(box, fx, fy), (std::pair<double, double>{x, y})) << fx << "," << fy;
    // A box of one pixel has no room for the margin on both sides; the near side's margin wins and
    // gives 10 + 1 = 11.
    EXPECT_EQ(point_in_element({10, 10, 1, 1}, 1, 1), (std::pair<double, double>{11, 11}));
}

}  // namespace
}  // namespace assist_test
