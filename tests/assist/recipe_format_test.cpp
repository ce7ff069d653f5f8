// The two small languages with the service: actions and recipe steps read exactly and written
// back compactly, recipes from objects, arrays and text, placeholder names, the history's
// copies and cuts, and the step and save bodies byte for byte against their fixtures.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>

#include "assist/assist_actions.h"
#include "assist/placeholder.h"
#include "assist/recipe.h"
#include "assist/step_model.h"
#include "emr/engine_requests.h"
#include "emr/fill_text.h"

namespace {

using namespace tavo::assist;
using nlohmann::json;

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(TAVO_TEST_DATA_DIR) + "/fixtures/" + name);
    std::stringstream text;
    text << in.rdbuf();
    std::string body = text.str();
    while (!body.empty() && body.back() == '\n') body.pop_back();
    return body;
}

TEST(ActionReading, EachTagItsFieldsAndTheirRanges) {
    struct Row {
        const char* text;
        std::optional<Action> read;  // none: unreadable
    };
    const std::vector<Row> rows{
        {R"({"action":"click","x":640,"y":212,"why":"the Concern box"})", action::Click{640, 212, "the Concern box"}},
        {R"({"action":"click","x":640,"y":212})", action::Click{640, 212, {}}},
        {R"({"action":"click","x":640,"y":212,"why":null,"extra":[1]})", action::Click{640, 212, {}}},
        {R"({"action":"click","x":-9223372036854775808,"y":9223372036854775807})",
         action::Click{std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), {}}},
        {R"({"action":"click","x":9223372036854775808,"y":1})", std::nullopt},
        {R"({"action":"click","x":640.0,"y":212})", std::nullopt},
        {R"({"action":"click","x":12.5,"y":212})", std::nullopt},
        {R"({"action":"click","x":"640","y":212})", std::nullopt},
        {R"({"action":"click","y":212})", std::nullopt},
        {R"({"action":"click","x":1,"y":2,"why":7})", std::nullopt},
        {R"({"action":"type","placeholder":"{{Concern}}"})", action::Type{"{{Concern}}", {}}},
        {R"({"action":"type"})", std::nullopt},
        {R"({"action":"select","placeholder":"province","why":"the list"})", action::Select{"province", "the list"}},
        {R"({"action":"key","name":"Enter"})", action::Key{KeyName::Enter}},
        {R"({"action":"key","name":"Backspace"})", action::Key{KeyName::Backspace}},
        {R"({"action":"key","name":"enter"})", std::nullopt},
        {R"({"action":"key"})", std::nullopt},
        {R"({"action":"scroll","dy":-300})", action::Scroll{-300}},
        {R"({"action":"scroll","dy":1e2})", std::nullopt},
        {R"({"action":"done"})", action::Done{}},
        {R"({"action":"done","why":"all typed"})", action::Done{"all typed"}},
        {R"({"action":"fail","why":"no chart"})", action::Fail{"no chart"}},
        {R"({"action":"fail"})", std::nullopt},
        {R"({"action":"fail","why":null})", std::nullopt},
        {R"({"action":"Click","x":1,"y":2})", std::nullopt},
        {R"({"action":"wait"})", std::nullopt},
        {R"({"x":1,"y":2})", std::nullopt},
        {R"(["click",1,2])", std::nullopt},
        {"null", std::nullopt},
    };
    for (const Row& row : rows) {
        auto read = read_action(json::parse(row.text));
        if (row.read) {
            ASSERT_TRUE(read.has_value()) << row.text << ": " << read.error();
            EXPECT_EQ(*read, *row.read) << row.text;
        } else {
            EXPECT_FALSE(read.has_value()) << row.text;
        }
    }
}

TEST(ActionWriting, OptionalFieldsLeftOutKeysSorted) {
    struct Row {
        Action action;
        const char* text;
    };
    const std::vector<Row> rows{
        {action::Click{640, 212, {}}, R"({"action":"click","x":640,"y":212})"},
        {action::Click{-1, 0, "a \"box\""}, R"({"action":"click","why":"a \"box\"","x":-1,"y":0})"},
        {action::Type{"concern", {}}, R"({"action":"type","placeholder":"concern"})"},
        {action::Select{"province", "list"}, R"({"action":"select","placeholder":"province","why":"list"})"},
        {action::Key{KeyName::Escape}, R"({"action":"key","name":"Escape"})"},
        {action::Scroll{-2000}, R"({"action":"scroll","dy":-2000})"},
        {action::Done{}, R"({"action":"done"})"},
        {action::Fail{"recipe step failed: Plan"}, R"({"action":"fail","why":"recipe step failed: Plan"})"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(tavo::compact_json(action_json(row.action)), row.text);
        auto back = read_action(action_json(row.action));
        ASSERT_TRUE(back.has_value()) << row.text;
        EXPECT_EQ(*back, row.action) << row.text;
    }
}

TEST(StepReading, AnchorsKindsIndexAndRel) {
    step::Click bare;
    bare.label = "Concern";
    bare.rel = {0.5, 0.5};
    step::Click full = bare;
    full.kind = ControlKind::Other;
    full.container = "Visit";
    full.index = 4294967295u;
    step::Type typed;
    typed.label = "Plan";
    typed.placeholder = "plan";
    typed.kind = ControlKind::Text;
    typed.index = 0;
    struct Row {
        const char* text;
        std::optional<RecipeStep> read;
        const char* written;  // when read
    };
    const std::vector<Row> rows{
        {R"({"action":"click","label":"Concern","rel":[0.5,0.5]})", bare,
         R"({"action":"click","label":"Concern","rel":[0.5,0.5]})"},
        {R"({"action":"click","label":"Concern","rel":[0.5,0.5],"kind":null,"container":null,"index":null,"id":3})",
         bare, R"({"action":"click","label":"Concern","rel":[0.5,0.5]})"},
        {R"({"action":"click","label":"Concern","rel":[0.5,0.5],"kind":"other","container":"Visit","index":4294967295})",
         full, R"({"action":"click","container":"Visit","index":4294967295,"kind":"other","label":"Concern","rel":[0.5,0.5]})"},
        {R"({"action":"type","label":"Plan","placeholder":"plan","kind":"text","index":0})", typed,
         R"({"action":"type","index":0,"kind":"text","label":"Plan","placeholder":"plan"})"},
        {R"({"action":"key","name":"Tab"})", step::Key{KeyName::Tab}, R"({"action":"key","name":"Tab"})"},
        {R"({"action":"scroll","dy":150})", step::Scroll{150}, R"({"action":"scroll","dy":150})"},
        {R"({"action":"click","label":"Concern","rel":[0.5,0.5,0.5]})", std::nullopt, ""},
        {R"({"action":"click","label":"Concern","rel":[0.5]})", std::nullopt, ""},
        {R"({"action":"click","label":"Concern","rel":[0.5,"0.5"]})", std::nullopt, ""},
        {R"({"action":"click","label":"Concern"})", std::nullopt, ""},
        {R"({"action":"click","rel":[0.5,0.5]})", std::nullopt, ""},
        {R"({"action":"click","label":"Concern","rel":[0.5,0.5],"kind":"Text"})", std::nullopt, ""},
        {R"({"action":"click","label":"Concern","rel":[0.5,0.5],"index":4294967296})", std::nullopt, ""},
        {R"({"action":"click","label":"Concern","rel":[0.5,0.5],"index":-1})", std::nullopt, ""},
        {R"({"action":"click","label":"Concern","rel":[0.5,0.5],"index":1.0})", std::nullopt, ""},
        {R"({"action":"type","label":"Plan"})", std::nullopt, ""},
        {R"({"action":"key","name":"enter"})", std::nullopt, ""},
        {R"({"action":"done"})", std::nullopt, ""},
    };
    for (const Row& row : rows) {
        auto read = read_recipe_step(json::parse(row.text));
        if (!row.read) {
            EXPECT_FALSE(read.has_value()) << row.text;
            continue;
        }
        ASSERT_TRUE(read.has_value()) << row.text << ": " << read.error();
        EXPECT_EQ(*read, *row.read) << row.text;
        EXPECT_EQ(tavo::compact_json(recipe_step_json(*read)), row.written);
    }
    step::Click odd = bare;
    odd.rel = {std::numeric_limits<double>::infinity(), std::nan("")};
    EXPECT_EQ(tavo::compact_json(recipe_step_json(odd)), R"({"action":"click","label":"Concern","rel":[null,null]})");
}

TEST(RecipeReading, ObjectsArraysAndText) {
    const std::string steps = R"([{"action":"key","name":"Tab"}])";
    struct Row {
        std::string text;
        bool readable;
        bool repeats = false;  // a member held twice, which only the text form can see
    };
    const std::vector<Row> rows{
        {R"({"emr":"oscar","flow":"visit","steps":)" + steps + "}", true},
        {R"({"flow":"visit","steps":)" + steps + R"(,"id":"recipe-1","version":2,"status":"draft"})", true},
        {R"({"emr":"oscar","flow":"visit"})", false},
        {R"({"emr":"oscar","flow":"visit","steps":[{"action":"key","name":"enter"}]})", false},
        {R"({"emr":"oscar","flow":"visit","steps":[{"action":"key","name":"Tab"},{"action":"click","label":"A","rel":[1,2,3]}]})",
         false},
        {R"({"emr":3,"flow":"visit","steps":[]})", false},
        {R"({"emr":null,"flow":"visit","steps":[]})", false},
        {R"({"emr":"oscar","flow":"visit","steps":{}})", false},
        {R"({"emr":"oscar","emrVersion":null,"flow":"visit","steps":[],"recordedFrom":null})", true},
        {R"({"emr":"oscar","emrVersion":19,"flow":"visit","steps":[]})", false},
        {R"(["oscar",null,"visit",)" + steps + R"(,"desktop-learn"])", true},
        {R"(["oscar",null,"visit"])", false},
        {R"(["oscar",null,"visit",[],null,"extra"])", false},
        {R"("recipe")", false},
        {"17", false},
        {R"({"emr":"oscar","flow":"visit","steps":[],"steps":)" + steps + "}", false, true},
        {R"({"emr":"oscar","flow":"visit","steps":[{"action":"key","name":"Tab","name":"Enter"}]})", false, true},
    };
    for (const Row& row : rows) {
        auto read = read_recipe_text(row.text);
        EXPECT_EQ(read.has_value(), row.readable) << row.text << (read ? "" : ": " + read.error());
        if (!row.repeats) {
            EXPECT_EQ(read_recipe(json::parse(row.text)).has_value(), row.readable) << row.text;
        }
    }
    auto without_emr = read_recipe(json::parse(R"({"flow":"visit","steps":)" + steps + "}"));
    ASSERT_TRUE(without_emr.has_value());
    EXPECT_EQ(without_emr->emr, "");
    EXPECT_EQ(without_emr->flow, "visit");
    EXPECT_FALSE(without_emr->emrVersion.has_value());
    auto from_array = read_recipe(json::parse(R"(["oscar","19.1","visit",)" + steps + R"(,"desktop-learn"])"));
    ASSERT_TRUE(from_array.has_value());
    EXPECT_EQ(*from_array, (Recipe{"oscar", "19.1", "visit", {step::Key{KeyName::Tab}}, "desktop-learn"}));
}

TEST(PlaceholderNames, TrimmedBracesGoneAsciiLowered) {
    const std::vector<std::pair<std::string, std::string>> rows{
        {" {{Concern}} ", "concern"}, {"{{}}", ""},          {"{ {Plan} }", "{plan}"},
        {"}{Mixed}{", "mixed"},       {"PROVINCE", "province"}, {"Ärzt{}", "Ärzt"},
        {"a{b}c", "a{b}c"},           {"", ""},
    };
    for (const auto& [text, name] : rows) EXPECT_EQ(tavo::normalize_placeholder(text), name) << text;
}

TEST(History, EntriesNormaliseAndCutOnCodePoints) {
    // 199 ASCII letters and then a three-byte character: the cut keeps it whole.
    const std::string long_why = std::string(199, 'a') + "€" + std::string(10000, 'b');
    auto entry = history_entry(action::Select{" {{Province}} ", long_why});
    const auto& select = std::get<action::Select>(entry);
    EXPECT_EQ(select.placeholder, "province");
    EXPECT_EQ(*select.why, std::string(199, 'a') + "€");
    // Bytes that are not UTF-8 become U+FFFD, so the history always writes.
    auto broken = history_entry(action::Click{1, 2, std::string("ab\xC3", 3)});
    EXPECT_EQ(*std::get<action::Click>(broken).why, "ab\xEF\xBF\xBD");
    EXPECT_EQ(history_entry(action::Scroll{-5}), Action(action::Scroll{-5}));
    EXPECT_EQ(history_entry(action::Fail{std::string(300, 'x')}), Action(action::Fail{std::string(200, 'x')}));

    step::Click click;
    click.label = "Concern";
    step::Type type;
    type.label = "Concern";
    type.placeholder = "concern";
    step::Select select_step;
    select_step.label = "Province";
    select_step.placeholder = "province";
    EXPECT_EQ(describe_replayed_step({click, type, select_step, step::Key{KeyName::Tab}, step::Scroll{40}}),
              (std::vector<Action>{action::Click{0, 0, "replayed click on Concern"},
                                   action::Type{"concern", "replayed into Concern"},
                                   action::Select{"province", "replayed on Province"}, action::Key{KeyName::Tab},
                                   action::Scroll{40}}));
}

TEST(Bodies, StepRequestAndRecipeSaveAsFixtures) {
    StepRequest request{"oscar", "visit-basics", {"\x89PNG\r\n", 800, 600, 1.5}, {}};
    request.history = {action::Click{640, 212, {}}, action::Type{"concern", "into the box"}, action::Done{}};
    EXPECT_EQ(tavo::compact_json(step_request_body(request)), fixture("step_body.json"));
    request.screenshot.scale = std::numeric_limits<double>::quiet_NaN();
    request.history.clear();
    EXPECT_EQ(tavo::compact_json(step_request_body(request)["screenshot"]),
              R"({"height":600,"png":"iVBORw0K","scale":null,"width":800})");

    step::Click click;
    click.label = "Concern";
    click.rel = {0.25, 0.5};
    click.kind = ControlKind::Text;
    click.container = "Visit";
    click.index = 0;
    step::Select select;
    select.label = "Province";
    select.placeholder = "province";
    select.kind = ControlKind::Select;
    Recipe recipe{"other", std::nullopt, "visit-basics", {click, select, step::Scroll{-300}}, "desktop-learn"};
    EXPECT_EQ(tavo::compact_json(recipe_json(recipe)), fixture("recipe_put_body.json"));
    recipe.emrVersion = "19.1";
    recipe.recordedFrom.reset();
    auto body = recipe_json(recipe);
    EXPECT_EQ(body["emrVersion"], "19.1");
    EXPECT_FALSE(body.contains("recordedFrom"));
    auto back = read_recipe(body);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, recipe);
}

}  // namespace
