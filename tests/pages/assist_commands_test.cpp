// EMR Assist's commands: values handed over for a flow (checked against the loaded flows once
// there are any), the context beside them, and the window's view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assist/assist_values.h"
#include "assist/placeholder.h"
#include "command_test_support.h"

namespace tavo {
namespace {

using nlohmann::json;
using test::reply_of;

// The three placeholders and the key of the one select are the names this flow offers. A value
// named "bogus" is therefore dropped in the tests that load it.
Flow referral_flow() {
    Flow flow;
    flow.id = "referral";
    flow.name = "Referral";
    flow.placeholders = {"concern", "diagnosis", "plan"};
    flow.selects = {{"specialty", "Specialty"}};
    return flow;
}

struct AssistFixture : test::CommandFixture {
    void SetUp() override {
        test::CommandFixture::SetUp();
        start();
    }
    // Fills the cache that receive_assist_values checks flow ids and value names against. A test
    // that never calls this runs with the cache unset, and then an unknown id such as "intake" is
    // accepted.
    void load_flows(std::vector<Flow> flows) {
        state<AssistState>(app).flows_cache.set(FlowsCache{"accuro", std::move(flows)});
    }
    // Copies the values out while the map is locked. A flow with no entry also reads as empty, so
    // an empty result alone does not tell a stored empty set from no entry; context_of does make
    // that difference.
    FlowValues values_of(const std::string& flow) {
        auto map = state<AssistState>(app).flow_values.lock();
        auto it = map->find(flow);
        return it == map->end() ? FlowValues{} : it->second;
    }
    // Gives nullopt when nothing was stored for the flow. Comparing the result with
    // AssistContext{} therefore proves that an entry exists and is empty.
    std::optional<AssistContext> context_of(const std::string& flow) {
        auto map = state<AssistState>(app).flow_contexts.lock();
        auto it = map->find(flow);
        if (it == map->end()) return std::nullopt;
        return it->second;
    }
};

TEST(Placeholders, NormalisedForm) {
    struct Row {
        const char* in;
        const char* out;
    };
    // Spaces and braces go from both ends in whatever order they come, while braces inside the
    // text stay. Only ASCII letters are lowered: "ÉTAT" keeps its É and becomes "État". Nothing
    // but braces leaves an empty name.
    for (const Row& row : {Row{"Plan", "plan"}, Row{" {{Plan}} ", "plan"}, Row{"{ Diagnosis }", "diagnosis"},
                           Row{"}{x{", "x"}, Row{"ÉTAT", "État"}, Row{"a {b} c", "a {b} c"}, Row{"{}", ""}}) {
        EXPECT_EQ(normalize_placeholder(row.in), row.out) << row.in;
    }
}

TEST(AssistValues, FilterKeepsAllowedNamesAndTextsWithinTheLimit) {
    // Each "ü" takes two bytes in UTF-8, so this text is 4000 bytes long but 2000 characters. Its
    // being kept shows that the limit counts characters; one more "ü" makes 2001 and the value is
    // dropped.
    std::string chars_2000;
    for (int i = 0; i < 2000; ++i) chars_2000 += "ü";
    // The blank "specialty" comes before the filled " SPECIALTY " on purpose: both normalise to
    // the same name, and the blank one must be skipped without blocking the later one.
    const std::vector<std::pair<std::string, std::string>> values{
        {"Concern", "cough"},           {"{diagnosis}", chars_2000},  {"plan", chars_2000 + "ü"},
        {"specialty", " \n "},          {"extra", "not a placeholder"}, {" SPECIALTY ", "cardiology"},
    };
    const std::vector<std::string> allowed{"concern", "diagnosis", "plan", "specialty"};
    FlowValues kept = filter_assist_values(values, allowed);
    EXPECT_EQ(kept, (FlowValues{{"concern", "cough"}, {"diagnosis", chars_2000}, {"specialty", "cardiology"}}));

    // Without a list any name of at most 60 bytes is taken.
    FlowValues any = filter_assist_values({{std::string(60, 'n'), "a"}, {std::string(61, 'n'), "b"}}, std::nullopt);
    EXPECT_EQ(any, (FlowValues{{std::string(60, 'n'), "a"}}));
}

// Four values go in and three are kept: "{Diagnosis}" is stored under its normalised name and
// "bogus" is not a name of the flow. The dropped value does not turn the reply into an error.
TEST_F(AssistFixture, ValuesForACachedFlowAreFilteredLoggedAndStored) {
    load_flows({referral_flow()});
    json args{{"flow", "referral"},
              {"values", {{"concern", "cough"}, {"{Diagnosis}", "asthma"}, {"plan", "inhaler"}, {"bogus", "x"}}},
              {"context", {{"visitId", "v-9"}, {"patient", {{"name", "Ann Lee"}, {"dateOfBirth", "1970-01-01"}}}}}};
    EXPECT_EQ(reply_of(call("main", "receive_assist_values", args)), "null");
    EXPECT_EQ(values_of("referral"), (FlowValues{{"concern", "cough"}, {"diagnosis", "asthma"}, {"plan", "inhaler"}}));
    // The patient came without a health card, which is stored as an absent value and not as an
    // empty text.
    EXPECT_EQ(context_of("referral"), (AssistContext{"v-9", Patient{"Ann Lee", "1970-01-01", std::nullopt}}));
    // Comparing the whole list also proves that one line was logged. It carries the count, the
    // flow id and two flags, but neither the values nor the patient's name.
    EXPECT_EQ(logged_with("assist:"),
              std::vector<std::string>{"assist: 3 value(s) received for referral (visit: true, patient: true)"});
}

// "plan" is a valid name in the loaded flow, so the refusal can only come from the flow id. Both
// maps and the log must stay empty, which means the id is checked before anything is stored or
// logged.
TEST_F(AssistFixture, AFlowOutsideTheLoadedListIsUnknownAndNothingIsStored) {
    load_flows({referral_flow()});
    EXPECT_EQ(reply_of(call("main", "receive_assist_values", {{"flow", "intake"}, {"values", {{"plan", "x"}}}})),
              "error: unknown flow");
    EXPECT_TRUE(state<AssistState>(app).flow_values.lock()->empty());
    EXPECT_TRUE(state<AssistState>(app).flow_contexts.lock()->empty());
    EXPECT_TRUE(logged_with("assist:").empty());
}

TEST_F(AssistFixture, BeforeTheFlowsAreLoadedAnyShortNameIsStored) {
    // The 61-byte name is one over the limit that applies when there is no list of names. It is
    // left out while the call still succeeds, so the log counts one value.
    json args{{"flow", "intake"}, {"values", {{"anything", "x"}, {std::string(61, 'n'), "y"}}}};
    EXPECT_EQ(reply_of(call("main", "receive_assist_values", args)), "null");
    EXPECT_EQ(values_of("intake"), (FlowValues{{"anything", "x"}}));
    // No context replaces an earlier one with the empty context.
    EXPECT_EQ(context_of("intake"), AssistContext{});
    EXPECT_EQ(logged_with("assist:"),
              std::vector<std::string>{"assist: 1 value(s) received for intake (visit: false, patient: false)"});
}

TEST_F(AssistFixture, ANewHandOverReplacesTheFlowsValuesAndContextWhole) {
    ASSERT_TRUE(call("main", "receive_assist_values",
                     {{"flow", "intake"}, {"values", {{"a", "1"}, {"b", "2"}}}, {"context", {{"visitId", "v-1"}}}})
                    .has_value());
    // The second call sends only a blank text, which the filter drops. If values were merged, "a"
    // and "b" would survive. A null context counts as none and wipes the earlier visit "v-1".
    ASSERT_TRUE(call("main", "receive_assist_values", {{"flow", "intake"}, {"values", {{"c", " "}}}, {"context", nullptr}})
                    .has_value());
    EXPECT_EQ(values_of("intake"), FlowValues{});
    EXPECT_EQ(context_of("intake"), AssistContext{});
}

TEST(AssistContextReader, ObjectOrPairAndThePatientInside) {
    struct Row {
        json value;
        std::string expected;  // "visit|patient name|dob|card" or "error: …"
    };
    // Flattens a result into one line so that each row can be compared as text. A missing field
    // shows as "-", and the patient part is left out when there is no patient: "v" against
    // "v|Ann|-|9".
    auto show = [](const std::expected<AssistContext, std::string>& read) -> std::string {
        if (!read) return "error: " + read.error();
        std::string out = read->visitId.value_or("-");
        if (read->patient)
            out += "|" + read->patient->name + "|" + read->patient->dateOfBirth.value_or("-") + "|" +
                   read->patient->healthCard.value_or("-");
        return out;
    };
    // A context may be an object, where keys can be missing and extra ones are ignored, or an
    // array of exactly two elements, visit then patient. The patient may be an array too, in the
    // order name, date of birth, health card. Null is fine for the optional fields but not for the
    // name.
    const std::vector<Row> rows{
        {{{"visitId", "v"}, {"patient", nullptr}, {"extra", 1}}, "v"},
        {json::object(), "-"},
        {json::array({"v", {{"name", "Ann"}, {"healthCard", "9"}}}), "v|Ann|-|9"},
        {json::array({nullptr, json::array({"Ann", "1970", nullptr})}), "-|Ann|1970|-"},
        {json::array({"v"}), "error: invalid length 1, expected struct AssistContext with 2 elements"},
        {{{"visitId", 7}}, "error: invalid type: integer `7`, expected a string"},
        {{{"patient", {{"name", nullptr}}}}, "error: invalid type: null, expected a string"},
        {{{"patient", {{"name", "Ann"}, {"dateOfBirth", false}}}}, "error: invalid type: boolean `false`, expected a string"},
        {true, "error: invalid type: boolean `true`, expected struct AssistContext"},
    };
    for (const auto& row : rows) EXPECT_EQ(show(read_assist_context(row.value)), row.expected) << row.value.dump();
}

TEST_F(AssistFixture, GetAssistStateBeforeTheWindowWasOpened) {
    // The reply is compared as text, so the order of the keys is part of what is checked, as is
    // "total" being null while "step" is 0.
    EXPECT_EQ(reply_of(call("emr-assist", "get_assist_state")),
              R"({"phase":"","mode":"","flow":"","title":"","detail":"","step":0,"total":null,"flows":[],)"
              R"("screenPatient":null,"expectedPatient":null})");
    {
        // The inner block ends the lock on the view before the next call has to read it.
        auto view = state<AssistState>(app).view.lock();
        view->phase = "working";
        view->total = 4;
        view->step = 2;
        view->flows = {{"referral", "Referral", {"Reason"}, {"concern", "specialty"}}};
        // A screen patient with nothing known is still sent as an object of nulls, unlike no
        // patient at all, which is a plain null. JSON has no NaN, so that confidence is written as
        // null.
        view->screenPatient = ScreenPatient{std::nullopt, std::nullopt, std::nullopt, std::nan("")};
    }
    EXPECT_EQ(reply_of(call("emr-assist", "get_assist_state")),
              R"({"phase":"working","mode":"","flow":"","title":"","detail":"","step":2,"total":4,)"
              R"("flows":[{"id":"referral","name":"Referral","fields":["Reason"],"placeholders":["concern","specialty"]}],)"
              R"("screenPatient":{"name":null,"dateOfBirth":null,"healthCard":null,"confidence":null},)"
              R"("expectedPatient":null})");
}

}  // namespace
}  // namespace tavo
