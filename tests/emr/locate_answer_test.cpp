// Reading the locate answer: both record forms, every rule that makes an answer unusable, and
// the request's error texts.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

#include <nlohmann/json.hpp>

#include "emr/emr_state.h"
#include "emr/engine_answers.h"
#include "emr/engine_requests.h"
#include "emr/locate.h"
#include "emr/locate_records.h"
#include "fakes/fake_desktop.h"
#include "fakes/fake_framework.h"

namespace tavo {
namespace {

using nlohmann::json;

const char* const target_object =
    R"({"key":"plan","action":"paste","reason":null,"fieldLabel":"Plan","kind":"multi_line",)"
    R"("box":{"x":10,"y":20,"width":300,"height":80},"click":{"x":160,"y":60},"hasExistingText":false,"confidence":0.9})";

std::string answer_with(const std::string& targets, const std::string& tail = R"(,"durationMs":1234)") {
    return R"({"decision":"proceed","stops":[],"patient":{"name":"Ann Lee","confidence":0.8},)"
           R"("layout":"separate_fields","targets":)" +
           targets + tail + "}";
}

TEST(LocateAnswer, ReadsWhatThePartAllowsAndNothingElse) {
    struct Case {
        const char* name;
        std::string json;
        bool usable;
    };
    const Case cases[] = {
        {"object form", answer_with(std::string("[") + target_object + "]"), true},
        {"unknown keys ignored, the engine's match too",
         R"({"decision":"stop","stops":["NO_NOTE_FIELD"],"patient":{"confidence":0.1,"match":"no"},)"
         R"("layout":"no_note_field","targets":[],"extra":1,"match":true})",
         true},
        {"array forms throughout",
         R"(["proceed",[],[null,"1990-01-01",null,0.5],"single_note",)"
         R"([["soap","paste",null,null,"multi_line",[1,2,3,4],[5,6],true,1]],7])",
         true},
        {"array form without durationMs", R"(["proceed",[],[null,null,null,0.5],"single_note",[]])", true},
        {"null optionals in a target",
         answer_with(R"([{"key":"a","action":"copy","reason":"NOT_FOUND","fieldLabel":null,"kind":"not_text",)"
                     R"("box":null,"click":null,"hasExistingText":false,"confidence":0}])"),
         true},
        {"integers as floats", answer_with(R"([["a","paste",null,null,"single_line",[1,2,3,4],[5,6],false,1]])"),
         true},
        {"no layout", R"({"decision":"proceed","stops":[],"patient":{"confidence":0.8},"targets":[]})", false},
        {"confidence as text", answer_with("[]").replace(answer_with("[]").find("0.8"), 3, "\"0.8\""), false},
        {"three-number box", answer_with(R"([["a","paste",null,null,"multi_line",[1,2,3],[5,6],false,1]])"), false},
        {"extra array value", answer_with(R"([["a","paste",null,null,"multi_line",null,null,false,1,"x"]])"), false},
        {"short target array", answer_with(R"([["a","paste",null,null,"multi_line",null,null,false]])"), false},
        {"durationMs -1", answer_with("[]", R"(,"durationMs":-1)"), false},
        {"durationMs 1.5", answer_with("[]", R"(,"durationMs":1.5)"), false},
        {"durationMs as text", answer_with("[]", R"(,"durationMs":"5")"), false},
        {"patient without confidence",
         R"({"decision":"proceed","stops":[],"patient":{"name":"A"},"layout":"x","targets":[]})", false},
        {"stop code not text", R"({"decision":"stop","stops":[1],"patient":{"confidence":0},"layout":"x","targets":[]})",
         false},
        {"target key missing",
         answer_with(R"([{"action":"paste","kind":"multi_line","hasExistingText":false,"confidence":1}])"), false},
        {"hasExistingText as number",
         answer_with(R"([{"key":"a","action":"paste","kind":"multi_line","hasExistingText":0,"confidence":1}])"),
         false},
        {"box with a text coordinate",
         answer_with(R"([{"key":"a","action":"paste","kind":"multi_line","box":{"x":"1","y":2,"width":3,"height":4},)"
                     R"("hasExistingText":false,"confidence":1}])"),
         false},
        {"answer array too long", R"(["proceed",[],[null,null,null,0.5],"single_note",[],7,8])", false},
        {"answer not a record", R"("proceed")", false},
        {"null answer", "null", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = read_locate_result(json::parse(c.json));
        EXPECT_EQ(read.has_value(), c.usable) << (read ? std::string("read") : read.error());
    }
}

TEST(LocateAnswer, FieldsArriveInTheirPlaces) {
    auto object = read_locate_result(json::parse(answer_with(std::string("[") + target_object + "]")));
    ASSERT_TRUE(object.has_value()) << object.error();
    EXPECT_EQ(object->decision, "proceed");
    EXPECT_EQ(object->patient, (ScreenPatient{"Ann Lee", std::nullopt, std::nullopt, 0.8}));
    EXPECT_EQ(object->layout, "separate_fields");
    EXPECT_EQ(object->durationMs, 1234u);
    ASSERT_EQ(object->targets.size(), 1u);
    EXPECT_EQ(object->targets[0], (Target{"plan", "paste", std::nullopt, "Plan", "multi_line",
                                          EmrBox{10, 20, 300, 80}, Point{160, 60}, false, 0.9}));

    auto array = read_locate_result(json::parse(
        R"(["stop",["PATIENT_MISMATCH"],["Bo",null,"12",0.25],"single_note",)"
        R"([["soap","copy","LOW_CONFIDENCE","Note","single_line",[1.5,2,3,4],[5,6.5],true,0.5]]])"));
    ASSERT_TRUE(array.has_value()) << array.error();
    EXPECT_EQ(array->stops, std::vector<std::string>{"PATIENT_MISMATCH"});
    EXPECT_EQ(array->patient, (ScreenPatient{"Bo", std::nullopt, "12", 0.25}));
    EXPECT_EQ(array->durationMs, 0u);  // left off
    ASSERT_EQ(array->targets.size(), 1u);
    EXPECT_EQ(array->targets[0], (Target{"soap", "copy", "LOW_CONFIDENCE", "Note", "single_line",
                                         EmrBox{1.5, 2, 3, 4}, Point{5, 6.5}, true, 0.5}));
}

TEST(ScreenPatientReader, ConfidenceAloneIsEnough) {
    auto alone = read_screen_patient(json::parse(R"({"confidence":0.4})"));
    ASSERT_TRUE(alone.has_value());
    EXPECT_EQ(*alone, (ScreenPatient{std::nullopt, std::nullopt, std::nullopt, 0.4}));
    EXPECT_FALSE(read_screen_patient(json::parse(R"({"name":"Ann"})")).has_value());
    EXPECT_FALSE(read_screen_patient(json::parse(R"({"name":7,"confidence":1})")).has_value());

    // As elements of an array, one after another.
    json list = json::parse(R"([{"confidence":0.4},["Ann",null,null,1],{"name":"x"}])");
    std::size_t at = 0;
    auto first = next_screen_patient(list, at);
    auto second = next_screen_patient(list, at);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->name, "Ann");
    EXPECT_EQ(at, 2u);
    EXPECT_FALSE(next_screen_patient(list, at).has_value());
    EXPECT_EQ(at, 2u);
    at = 3;
    EXPECT_FALSE(next_screen_patient(list, at).has_value());
}

struct LocateRequest : ::testing::Test {
    fakes::FakeFramework fw;
    fakes::FakeDesktop desk;
    App app{&fw, &desk};

    void SetUp() override {
        fw.states().manage(std::make_unique<EmrState>());
        platform::WindowSpec main;
        main.label = "main";
        ASSERT_TRUE(fw.create_window(main).has_value());
    }

    // Runs the request on a worker while this thread answers the engine's script with `answer`.
    std::expected<LocateResult, std::string> answered_with(const json& answer) {
        const std::size_t seen = fw.evals().size();
        auto result = std::async(std::launch::async, [&] { return locate_request(app, json{{"image", "x"}}); });
        bool answered = false;
        while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
            fw.run_posted();
            if (answered) continue;
            auto evals = fw.evals();
            for (std::size_t i = seen; i < evals.size(); ++i) {
                const auto& eval = evals[i];
                auto open = eval.script.find(".command(");
                if (open == std::string::npos) continue;
                auto close = eval.script.rfind("):0");
                json request = json::parse(eval.script.substr(open + 9, close - open - 9));
                EXPECT_EQ(request.at("type"), "locate");
                json event = answer;
                event["id"] = request.at("id");
                deliver_engine_answer(emr_engine_channel(app), "main", event);
                answered = true;
            }
        }
        return result.get();
    }
};

TEST_F(LocateRequest, UnusableAnswersAndEngineErrors) {
    json good = json::parse(answer_with("[]"));
    auto ok = answered_with({{"ok", true}, {"result", good}});
    ASSERT_TRUE(ok.has_value()) << ok.error();
    EXPECT_EQ(ok->layout, "separate_fields");

    auto bad = answered_with({{"ok", true}, {"result", {{"confidence", 0.4}}}});
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error(), "Unexpected answer");

    auto engine = answered_with({{"ok", false}, {"error", "Screenshot too large"}});
    ASSERT_FALSE(engine.has_value());
    EXPECT_EQ(engine.error(), "Screenshot too large");
}

}  // namespace
}  // namespace tavo
