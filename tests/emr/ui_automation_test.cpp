#include <gtest/gtest.h>

#include <limits>

#include "emr/ui_automation.h"
#include "fakes/fake_desktop.h"

namespace {

using fakes::adopt;
using fakes::fake_element;
using fakes::FakeElementPtr;
using platform::ElementRole;
using Kind = tavo::ControlKind::Kind;

constexpr std::uint32_t emr_pid = 300;

// The EMR window: a toolbar with a button, a text area whose editor lies below two containers,
// a read-only document and a document that offers no value.
struct UiAutomation : ::testing::Test {
    fakes::FakeDesktop desk;
    tavo::App app{nullptr, &desk};
    FakeElementPtr window = fake_element(ElementRole::Other, emr_pid, platform::ScreenRect{0, 0, 1000, 800});
    FakeElementPtr toolbar, bold, pane, group, editor, report, blank_doc, deep_pane;

    void SetUp() override {
        toolbar = adopt(window, fake_element(ElementRole::Other, emr_pid, platform::ScreenRect{0, 0, 1000, 40}));
        bold = adopt(toolbar, fake_element(ElementRole::Button, emr_pid, platform::ScreenRect{0, 0, 30, 30}));
        bold->role_code = 43;
        pane = adopt(window, fake_element(ElementRole::Other, emr_pid, platform::ScreenRect{0, 50, 500, 300}));
        group = adopt(pane, fake_element(ElementRole::Other, emr_pid, platform::ScreenRect{0, 50, 500, 300}));
        editor = adopt(group, fake_element(ElementRole::Edit, emr_pid, platform::ScreenRect{0, 50, 500, 300}));
        editor->value = platform::ElementValue{"note", false};
        // The pointer lands on a span inside the editor, three levels below it.
        auto span = adopt(editor, fake_element(ElementRole::Other, emr_pid, platform::ScreenRect{10, 60, 100, 20}));
        auto word = adopt(span, fake_element(ElementRole::Other, emr_pid, platform::ScreenRect{10, 60, 50, 20}));
        adopt(word, fake_element(ElementRole::Other, emr_pid, platform::ScreenRect{10, 60, 20, 20}));
        report = adopt(window, fake_element(ElementRole::Document, emr_pid, platform::ScreenRect{0, 400, 500, 100}));
        report->value = platform::ElementValue{"signed report", true};
        blank_doc = adopt(window, fake_element(ElementRole::Document, emr_pid, platform::ScreenRect{0, 500, 500, 100}));
        deep_pane = adopt(window, fake_element(ElementRole::Other, emr_pid, platform::ScreenRect{600, 50, 300, 300}));
        auto deep_edit = adopt(deep_pane, fake_element(ElementRole::Edit, emr_pid, platform::ScreenRect{600, 50, 300, 300}));
        auto level1 = adopt(deep_edit, fake_element(ElementRole::Other, emr_pid, platform::ScreenRect{600, 50, 300, 300}));
        auto level2 = adopt(level1, fake_element(ElementRole::Other, emr_pid, platform::ScreenRect{600, 50, 300, 300}));
        auto level3 = adopt(level2, fake_element(ElementRole::Other, emr_pid, platform::ScreenRect{600, 50, 300, 300}));
        adopt(level3, fake_element(ElementRole::Other, emr_pid, platform::ScreenRect{600, 50, 300, 300}));
        desk.tree.windows.push_back({1, window});
    }
};

TEST_F(UiAutomation, TextBoxAtAPoint) {
    struct Case {
        const char* name;
        double x, y;
        std::uint32_t pid;
        FakeElementPtr* expected;  // null: none
    };
    FakeElementPtr* none = nullptr;
    const Case cases[] = {
        {"editor three levels up", 15, 65, emr_pid, &editor},
        {"editor itself", 400, 200, emr_pid, &editor},
        {"editor four levels up is too far", 650, 100, emr_pid, none},
        {"another process", 15, 65, emr_pid + 1, none},
        {"button in the toolbar", 10, 10, emr_pid, none},
        {"read-only document", 10, 450, emr_pid, none},
        {"document without a value", 10, 550, emr_pid, none},
        {"outside every element", 5000, 5000, emr_pid, none},
    };
    for (const auto& c : cases) {
        auto found = tavo::text_box_at(app, c.x, c.y, c.pid);
        if (c.expected) {
            EXPECT_EQ(found.get(), c.expected->get()) << c.name;
        } else {
            EXPECT_EQ(found, nullptr) << c.name;
        }
    }

    report->value->read_only = false;
    EXPECT_EQ(tavo::text_box_at(app, 10, 450, emr_pid).get(), report.get()) << "writable document";
}

TEST_F(UiAutomation, ControlKindAtAPoint) {
    EXPECT_EQ(tavo::control_kind_at(app, 10, 10), (tavo::ControlKind{Kind::Clickable, "Button"}));
    EXPECT_EQ(tavo::control_kind_at(app, 400, 200), (tavo::ControlKind{Kind::TextBox, ""}));
    EXPECT_EQ(tavo::control_kind_at(app, 10, 550), (tavo::ControlKind{Kind::TextBox, ""}));
    EXPECT_EQ(tavo::control_kind_at(app, 950, 700), (tavo::ControlKind{Kind::Unknown, ""}));
    EXPECT_EQ(tavo::control_kind_at(app, -5, -5), (tavo::ControlKind{Kind::Unknown, ""}));
}

TEST_F(UiAutomation, PointsAreRoundedAndNotANumberIsZero) {
    EXPECT_EQ(tavo::element_at_point(app, 14.6, 64.5).get(), tavo::element_at_point(app, 15, 65).get());
    EXPECT_EQ(tavo::element_at_point(app, std::numeric_limits<double>::quiet_NaN(), 10).get(), bold.get());
    EXPECT_EQ(tavo::element_at_point(app, -1e300, 10), nullptr);  // saturates far off screen
}

TEST_F(UiAutomation, ElementDescriptionsForTheLog) {
    editor->automation_id = "7654321";
    editor->class_name = "Gtk<TextView>";
    editor->framework_id = "GTK";
    editor->name = "Patient Jane Doe";
    EXPECT_EQ(tavo::element_props(app, editor),
              "Edit id=# class=GtkTextView name=other writable=yes at 0,50 w500 h300 fw=GTK");
    EXPECT_EQ(tavo::element_props(app, report), "Document id=- class=- name=other writable=no at 0,400 w500 h100 fw=-");
    auto canvas = adopt(window, fake_element(ElementRole::Other, emr_pid, platform::ScreenRect{5, 5, 0, 10}));
    canvas->role_code = 18;
    EXPECT_EQ(tavo::element_props(app, canvas), "type18 id=- class=- name=other writable=? at - fw=-");
    EXPECT_EQ(tavo::element_props(app, nullptr), "type0 id=- class=- name=other writable=? at - fw=-");

    EXPECT_EQ(tavo::kind_log_text({Kind::TextBox, ""}), "text");
    EXPECT_EQ(tavo::kind_log_text({Kind::Clickable, "Button"}), "Button");
    EXPECT_EQ(tavo::kind_log_text({Kind::Unknown, ""}), "unknown control");
}

TEST_F(UiAutomation, NamesValuesAndRectangles) {
    editor->name = "  Subjective ";
    bold->name = " \t ";
    EXPECT_EQ(tavo::element_name(app, editor), "  Subjective ");
    EXPECT_EQ(tavo::element_name(app, bold), std::nullopt);
    EXPECT_EQ(tavo::element_value_text(app, editor), "note");
    EXPECT_EQ(tavo::element_value_text(app, blank_doc), std::nullopt);
    EXPECT_EQ(tavo::control_type_name(app, report), "Document");
    EXPECT_EQ(tavo::control_type_name(app, toolbar), "");
    auto flat = adopt(window, fake_element(ElementRole::Other, emr_pid, platform::ScreenRect{5, 5, 10, 0}));
    EXPECT_EQ(tavo::element_rect(app, flat), std::nullopt);
    EXPECT_EQ(tavo::element_rect(app, editor), (tavo::ElementRect{0, 50, 500, 300}));
}

TEST_F(UiAutomation, SearchesAndWalking) {
    platform::ElementQuery edits;
    edits.roles = {ElementRole::Edit};
    auto all = tavo::find_all_descendants(app, window, edits);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 2u);
    EXPECT_EQ((*all)[0].get(), editor.get());
    EXPECT_EQ(tavo::find_first_descendant(app, window, edits).get(), editor.get());
    EXPECT_TRUE(tavo::same_element(app, tavo::find_first_descendant(app, window, edits), editor));
    EXPECT_FALSE(tavo::same_element(app, editor, report));
    EXPECT_EQ(tavo::tree_parent(app, editor).get(), group.get());
    EXPECT_EQ(tavo::tree_parent(app, window), nullptr);
}

TEST_F(UiAutomation, AnUnreachableTreeAnswersNothing) {
    desk.tree.unreachable = true;
    EXPECT_EQ(tavo::focused_element(app), nullptr);
    EXPECT_EQ(tavo::element_at_point(app, 15, 65), nullptr);
    EXPECT_EQ(tavo::text_box_at(app, 15, 65, emr_pid), nullptr);
    EXPECT_EQ(tavo::control_kind_at(app, 10, 10), (tavo::ControlKind{Kind::Unknown, ""}));
    EXPECT_EQ(tavo::element_value_text(app, editor), std::nullopt);
    EXPECT_EQ(tavo::element_rect(app, editor), std::nullopt);
    EXPECT_EQ(tavo::find_all_descendants(app, window, {}), std::nullopt);
    EXPECT_FALSE(tavo::same_element(app, editor, editor));
    EXPECT_EQ(tavo::element_props(app, editor), "type0 id=- class=- name=other writable=? at - fw=-");
}

}  // namespace
