// The screenshot check: each field's description for the service, the one scroll of a long
// box before a second picture, and the strict reading of the service's answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <future>

#include "emr/emr_state.h"
#include "emr/engine_answers.h"
#include "emr/verify.h"
#include "fill_fixture.h"

namespace {

using namespace fill_test;
using nlohmann::json;
using tavo::VerifyItem;

tavo::VerifyField field_with(std::string key, std::string text, std::optional<std::string> label = "Plan") {
    tavo::FillTarget target;
    target.keys = {std::move(key)};
    target.text = std::move(text);
    target.fieldLabel = std::move(label);
    target.box = {10, 20, 300, 40};
    return {target, nullptr};
}

// Words of five letters and a blank: "w0000 w0001 ..." cut to `chars`.
std::string words(std::size_t chars) {
    std::string out;
    for (int i = 0; out.size() < chars; ++i) out += "w" + std::string(4 - std::to_string(i).size(), '0') + std::to_string(i) + " ";
    out.resize(chars);
    if (out.back() == ' ') out.back() = 'x';
    return out;
}

TEST(VerifyChecks, DescriptionGrowsWithTheText) {
    const std::string t50 = words(50), t100 = words(100), t200 = words(200);
    const json checks = tavo::verify_checks_json({field_with("a", t50), field_with("b", "  " + t100 + "\n"),
                                                  field_with("c", t200)});
    ASSERT_EQ(checks.size(), 3u);

    EXPECT_EQ(checks[0]["key"], "a");
    EXPECT_EQ(checks[0]["label"], "Plan");
    EXPECT_EQ(checks[0]["box"], (json{{"x", 10}, {"y", 20}, {"width", 300}, {"height", 40}}));
    EXPECT_EQ(checks[0]["snippet"], t50);
    EXPECT_EQ(checks[0]["length"], 50);
    EXPECT_FALSE(checks[0].contains("ending"));
    EXPECT_FALSE(checks[0].contains("middle"));

    // Trimmed first; the ending's cut falls inside a word, so it starts at the blank after it.
    EXPECT_EQ(checks[1]["snippet"], t100.substr(0, 60));
    EXPECT_EQ(checks[1]["length"], 100);
    EXPECT_EQ(checks[1]["ending"], t100.substr(42));
    EXPECT_FALSE(checks[1].contains("middle"));

    // Quarters at 50, 100 and 150, each moved to the start of its word, 40 characters, trimmed.
    EXPECT_EQ(checks[2]["middle"], (json{t200.substr(54, 40), t200.substr(102, 40), t200.substr(150, 40)}));
}

TEST(VerifyChecks, CountsCodePointsNotBytes) {
    std::string text;
    for (int i = 0; i < 70; ++i) text += "\xC3\xA9";  // é, two bytes each
    const json checks = tavo::verify_checks_json({field_with("a", text)});
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0]["length"], 70);
    // One 70-letter word: no blank in reach, the ending keeps all 60 letters.
    EXPECT_EQ(checks[0]["ending"], text.substr(2 * 10));
    EXPECT_EQ(checks[0]["snippet"], text.substr(0, 120));
}

TEST(VerifyChecks, BlankTextsAreLeftOutAndBlankLabelsUseTheKey) {
    const json checks = tavo::verify_checks_json(
        {field_with("blank", " \n\t "), field_with("plan", "Rest.", std::string("   ")), field_with("s", "x", std::nullopt)});
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[0]["key"], "plan");
    EXPECT_EQ(checks[0]["label"], "plan");
    EXPECT_EQ(checks[1]["label"], "s");
    EXPECT_EQ(checks[1]["length"], 1);
}

TEST(VerifyAnswer, ReadsTheResultStrictly) {
    using Items = std::vector<VerifyItem>;
    struct Row {
        const char* name;
        json answer;
        std::optional<Items> expected;  // none: "Unexpected answer"
    };
    const std::vector<Row> rows = {
        {"objects", json::parse(R"({"results": [{"key": "plan", "landed": true, "confidence": 0.9},
                                    {"key": "a", "landed": false, "partial": true, "partlyVisible": null}],
                                    "durationMs": 5})"),
         Items{{"plan", true, false, false}, {"a", false, true, false}}},
        {"arrays of values", json::parse(R"({"results": [["plan", false, false, true]]})"),
         Items{{"plan", false, false, true}}},
        {"the list in a one-element array", json::parse(R"([[{"key": "plan", "landed": true}]])"),
         Items{{"plan", true, false, false}}},
        {"an empty list", json::parse(R"({"results": []})"), Items{}},
        {"no results", json::parse(R"({"result": []})"), std::nullopt},
        {"results not a list", json::parse(R"({"results": "plan"})"), std::nullopt},
        {"an item without key", json::parse(R"({"results": [{"landed": true}]})"), std::nullopt},
        {"an item without landed", json::parse(R"({"results": [{"key": "plan"}]})"), std::nullopt},
        {"landed as text", json::parse(R"({"results": [{"key": "plan", "landed": "true"}]})"), std::nullopt},
        {"partial as a number", json::parse(R"({"results": [{"key": "plan", "landed": false, "partial": 1}]})"),
         std::nullopt},
        {"an array item too long", json::parse(R"({"results": [["plan", true, false, false, true]]})"), std::nullopt},
        {"a bare string", json("ok"), std::nullopt},
    };
    for (const Row& row : rows) {
        auto read = tavo::read_verify_result(row.answer);
        if (row.expected) {
            ASSERT_TRUE(read.has_value()) << row.name;
            EXPECT_EQ(*read, *row.expected) << row.name;
        } else {
            ASSERT_FALSE(read.has_value()) << row.name;
            EXPECT_EQ(read.error(), "Unexpected answer") << row.name;
        }
    }
}

// The "verify" request through the page engine's envelope, the page answering at once.
TEST(VerifyAnswer, TheRequestPassesErrorsAndRefusesOtherShapes) {
    struct Row {
        json event;  // without its id
        std::string expected;
    };
    const std::vector<Row> rows = {
        {json::parse(R"({"ok": true, "result": {"results": [{"key": "plan", "landed": true}], "durationMs": 3}})"),
         "plan landed"},
        {json::parse(R"({"ok": false, "error": "The service is busy"})"), "error The service is busy"},
        {json::parse(R"({"ok": true, "result": {"results": [{"key": "plan", "landed": "yes"}]}})"),
         "error Unexpected answer"},
        {json::parse(R"({"ok": true, "result": null})"), "error Unexpected answer"},
    };
    for (const Row& row : rows) {
        fakes::FakeFramework fw;
        fakes::FakeDesktop desk;
        tavo::App app{&fw, &desk};
        fw.states().manage(std::make_unique<tavo::EmrState>());
        platform::WindowSpec main;
        main.label = "main";
        ASSERT_TRUE(fw.create_window(main).has_value());
        fw.on_eval = [&](const fakes::FakeFramework::Eval& eval) {
            const auto open = eval.script.find(".command(");
            const auto close = eval.script.rfind("):0");
            const json request = json::parse(eval.script.substr(open + 9, close - open - 9));
            EXPECT_EQ(request["type"], "verify");
            json event = row.event;
            event["id"] = request["id"];
            tavo::emr_event_command(app, "main", event);
        };
        std::promise<std::expected<std::vector<VerifyItem>, std::string>> done;
        auto result = done.get_future();
        std::thread worker([&] { done.set_value(tavo::verify_request(app, json{{"checks", json::array()}})); });
        while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) fw.run_posted();
        worker.join();
        const auto reply = result.get();
        std::string text;
        if (!reply) text = "error " + reply.error();
        for (const auto& item : reply.value_or(std::vector<VerifyItem>{}))
            text += item.key + (item.landed ? " landed" : " not landed");
        EXPECT_EQ(text, row.expected);
    }
}

TEST(VerifyAnswer, VerdictCodesTestPartlyVisibleBeforePartial) {
    using tavo::ScreenVerdict;
    EXPECT_EQ(tavo::screenshot_verdict({"p", true, true, true}), ScreenVerdict::Landed);
    EXPECT_EQ(tavo::screenshot_verdict({"p", false, true, true}), ScreenVerdict::PartlyVisible);
    EXPECT_EQ(tavo::screenshot_verdict({"p", false, true, false}), ScreenVerdict::CutOff);
    EXPECT_EQ(tavo::screenshot_verdict({"p", false, false, false}), ScreenVerdict::NotSeen);
    EXPECT_EQ(static_cast<int>(ScreenVerdict::PartlyVisible), 2);
    EXPECT_EQ(static_cast<int>(ScreenVerdict::CutOff), 1);
}

// The scroll before a second picture, on the fake form with the caret in the Plan box.
struct ScrollScene : FillScene {
    std::vector<tavo::VerifyField> fields;

    ScrollScene() {
        desk.tree.focused = emr->field(Plan).element;
        auto plan = target(Plan, "plan", words(120));
        auto subjective = target(Subjective, "subjective", words(120));
        fields = {{plan, emr->field(Plan).element}, {subjective, emr->field(Subjective).element}};
    }
    std::optional<std::string> scroll() { return tavo::scroll_long_box(app, window(), 800, 600, fields); }
    bool pressed_home() const { return !emr_events("home").empty(); }
};

TEST(ScrollLongBox, ScrollsTheOneFocusedLongBox) {
    ScrollScene scene;
    EXPECT_EQ(scene.scroll(), "plan");
    EXPECT_EQ(scene.emr_events("home"), std::vector<std::string>{"home field 3"});
    EXPECT_TRUE(scene.logged("emr: [plan] check: box scrolled to its start for a second screenshot"));
}

TEST(ScrollLongBox, LeavesShortSingleLineAndUnfocusedBoxes) {
    {
        ScrollScene scene;
        scene.fields[0].target.text = words(60);
        EXPECT_EQ(scene.scroll(), std::nullopt);
        EXPECT_FALSE(scene.pressed_home());
    }
    {
        ScrollScene scene;
        scene.fields[0].target.multiLine = false;
        EXPECT_EQ(scene.scroll(), std::nullopt);
    }
    {
        ScrollScene scene;
        scene.desk.tree.focused = nullptr;
        EXPECT_EQ(scene.scroll(), std::nullopt);
    }
}

TEST(ScrollLongBox, NothingWhenTheEmrIsNotInFrontOrMoved) {
    {
        ScrollScene scene;
        scene.desk.wins.foreground = 0x9999;
        EXPECT_EQ(scene.scroll(), std::nullopt);
        EXPECT_FALSE(scene.pressed_home());
    }
    {
        ScrollScene scene;
        scene.emr->move_window(3, 0);
        EXPECT_EQ(scene.scroll(), std::nullopt);
        EXPECT_FALSE(scene.pressed_home());
    }
}

TEST(ScrollLongBox, BlindBoxesQualifyByTheirOverlapWithTheFocusedOne) {
    {
        // Blind: the click point inside the focused box and the located box over it.
        ScrollScene scene;
        scene.fields = {{scene.fields[0].target, nullptr}};
        EXPECT_EQ(scene.scroll(), "plan");
    }
    {
        // The located box four times the focused one's height: IoU 0.25.
        ScrollScene scene;
        auto target = scene.fields[0].target;
        target.box.height *= 4;
        scene.fields = {{target, nullptr}};
        EXPECT_EQ(scene.scroll(), std::nullopt);
    }
    {
        // Two blind boxes on the focused one: neither is scrolled.
        ScrollScene scene;
        scene.fields = {{scene.fields[0].target, nullptr}, {scene.fields[0].target, nullptr}};
        scene.fields[1].target.keys = {"assessment"};
        EXPECT_EQ(scene.scroll(), std::nullopt);
        EXPECT_FALSE(scene.pressed_home());
    }
}

TEST(ScrollLongBox, AFailedScrollOnlyCostsTheSecondPicture) {
    ScrollScene scene;
    scene.desk.keys.failing_key = platform::SimKey::Home;
    scene.desk.keys.key_error = std::string(70, 'e');
    EXPECT_EQ(scene.scroll(), std::nullopt);
    EXPECT_TRUE(scene.logged("emr: [plan] check: could not scroll the box to its start (" + std::string(60, 'e') + ")"));
}

}  // namespace
