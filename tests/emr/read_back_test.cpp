// Reading the filled boxes back: what counts as the pasted text being there, the verdict of
// each pasted box, and which boxes still go to the screenshot check.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "emr/read_back.h"
#include "fill_fixture.h"

namespace {

using namespace fill_test;
using tavo::ReadBackVerdict;
using tavo::TextMatch;

std::string repeat_words(std::size_t chars) {
    std::string out;
    for (std::size_t i = 0; out.size() < chars; ++i) out += "word" + std::to_string(i % 10) + " ";
    out.resize(chars);
    return out;
}

struct MatchCase {
    const char* name;
    std::string box;
    std::string pasted;
    TextMatch expected;
};

const std::string long_text = repeat_words(300);

const std::vector<MatchCase> match_cases = {
    {"the same text", "Fluids and rest.", "Fluids and rest.", TextMatch::All},
    {"after text that was there", "BP 120/80.\nFluids and rest.", "Fluids and rest.", TextMatch::All},
    {"bullets the box drew itself", "\xE2\x80\xA2 Fluids\n\xE2\x97\xA6 Rest", "- Fluids\n* Rest", TextMatch::All},
    {"a dash without a blank is text, not a bullet", "Fluids", "-Fluids", TextMatch::None},
    {"curly quotes and primes", "\xE2\x80\x9CNo\xE2\x80\x9D, he\xE2\x80\x99s 5\xE2\x80\xB2", "\"No\", he's 5'",
     TextMatch::All},
    {"dashes and the minus sign", "2\xE2\x80\x93" "3 days \xE2\x88\x92 improving", "2-3 days - improving",
     TextMatch::All},
    {"zero-width characters", "Flu\xE2\x80\x8Bids\xEF\xBB\xBF", "Fluids", TextMatch::All},
    {"CR LF against LF, blanks folded", "Line one\r\nLine   two", "Line one\nLine two", TextMatch::All},
    {"no-break space and case", "FLUIDS\xC2\xA0" "AND REST", "fluids and rest", TextMatch::All},
    {"60 of 300 characters: only the beginning", long_text.substr(0, 60), long_text, TextMatch::Part},
    {"only the end", long_text.substr(240), long_text, TextMatch::Part},
    {"something else", "Nothing to see", "Fluids and rest.", TextMatch::None},
    {"a pasted text of blanks", "   ", " \n\t ", TextMatch::None},
    {"text that is not UTF-8", "Fl\xFFuids", "Fl\xFFuids", TextMatch::All},
};

class MatchTable : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchTable, Match) {
    EXPECT_EQ(tavo::text_match(GetParam().box, GetParam().pasted), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(ReadBack, MatchTable, ::testing::ValuesIn(match_cases), [](const auto& info) { return row_name(info.param.name); });

TEST(ReadBack, NormalizesLinesBulletsAndBlanks) {
    EXPECT_EQ(tavo::normalize_for_match("  \xE2\x80\xA2  First\r\n+ Second\n\n   Third  "), "first second third");
    EXPECT_EQ(tavo::normalize_for_match("\xC3\x89TAT"), "\xC3\xA9tat");
}

// A scene of filled boxes: each target's box value as the read-back will find it.
struct Box {
    std::string key;
    std::string pasted;
    std::optional<std::string> value;  // none: unreadable (blind paste, no element)
    bool was_pasted = true;
};

struct VerdictCase {
    const char* name;
    std::vector<Box> boxes;
    tavo::ReadBackVerdicts expected;
};

const std::vector<VerdictCase> verdict_cases = {
    {"whole, cut off and missing",
     {{"subjective", "Cough.", "Old. Cough."}, {"objective", long_text, long_text.substr(0, 60)},
      {"plan", "Rest.", "Something"}},
     {{"subjective", {ReadBackVerdict::Kind::Whole, {}}},
      {"objective", {ReadBackVerdict::Kind::CutOff, {}}},
      {"plan", {ReadBackVerdict::Kind::Missing, {}}}}},
    {"a section that turned up in another box",
     {{"subjective", "Cough.", "Cough. Rest."}, {"plan", "Rest.", ""}},
     {{"subjective", {ReadBackVerdict::Kind::Whole, {}}},
      {"plan", {ReadBackVerdict::Kind::Elsewhere, "Subjective"}}}},
    {"cut off here and only in part there stays cut off",
     {{"subjective", "Other.", long_text.substr(200)}, {"objective", long_text, long_text.substr(0, 60)}},
     {{"subjective", {ReadBackVerdict::Kind::Missing, {}}},
      {"objective", {ReadBackVerdict::Kind::CutOff, {}}}}},
    {"an unreadable box found elsewhere in part",
     {{"subjective", "Cough.", "Cough."}, {"objective", long_text, std::nullopt},
      {"plan", "Rest.", long_text.substr(0, 80)}},
     {{"subjective", {ReadBackVerdict::Kind::Whole, {}}},
      {"objective", {ReadBackVerdict::Kind::Elsewhere, "Plan"}},
      {"plan", {ReadBackVerdict::Kind::Missing, {}}}}},
    {"an unreadable box found nowhere gets no verdict",
     {{"subjective", "Cough.", "Cough."}, {"plan", "Rest.", std::nullopt}},
     {{"subjective", {ReadBackVerdict::Kind::Whole, {}}}}},
    {"a box that was not pasted is judged by nobody",
     {{"subjective", "Cough.", "", false}, {"plan", "Rest.", "Rest."}},
     {{"plan", {ReadBackVerdict::Kind::Whole, {}}}}},
};

class VerdictTable : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(VerdictTable, Verdicts) {
    FillScene scene;
    std::vector<tavo::FillTarget> targets;
    std::vector<tavo::FillResult> results;
    const Field fields[] = {Subjective, Objective, Assessment, Plan};
    for (const Box& box : GetParam().boxes) {
        const Field field = box.key == "subjective" ? fields[0]
                            : box.key == "objective" ? fields[1]
                            : box.key == "assessment" ? fields[2]
                                                      : fields[3];
        targets.push_back(scene.target(field, box.key, box.pasted));
        scene.emr->field(field).value = box.value.value_or("");
        scene.emr->settle_focus();
        tavo::FillResult result{{box.key}, std::nullopt, nullptr};
        if (!box.was_pasted) result.outcome = "Input timed out";
        else if (box.value) result.element = scene.emr->field(field).element;
        results.push_back(result);
    }
    EXPECT_EQ(tavo::read_back_fields(scene.app, targets, results), GetParam().expected);
    EXPECT_TRUE(scene.logged("emr: [subjective] read back: box has "));
}

INSTANTIATE_TEST_SUITE_P(ReadBack, VerdictTable, ::testing::ValuesIn(verdict_cases), [](const auto& info) { return row_name(info.param.name); });

TEST(ReadBack, LogsLengthsAndTheMatchButNoText) {
    FillScene scene;
    auto target = scene.target(Plan, "plan", "Fluids and rest.");
    scene.emr->field(Plan).value = "Old. Fluids and rest.";
    scene.emr->settle_focus();
    std::vector<tavo::FillResult> results{{{"plan"}, std::nullopt, scene.emr->field(Plan).element}};
    (void)tavo::read_back_fields(scene.app, {target}, results);
    EXPECT_EQ(scene.lines(), std::vector<std::string>{"emr: [plan] read back: box has 21 chars, 16 pasted, holds it All"});

    results[0].element = nullptr;
    (void)tavo::read_back_fields(scene.app, {target}, results);
    EXPECT_TRUE(scene.logged("emr: [plan] read back: box has unreadable chars, 16 pasted, holds it ?"));
}

TEST(ReadBack, SelectsPastedBoxesWithoutAVerdictInPlanOrder) {
    FillScene scene;
    auto targets = scene.soap();
    auto element = scene.emr->field(Objective).element;
    std::vector<tavo::FillResult> results{{{"subjective"}, std::nullopt, nullptr},
                                          {{"objective"}, std::nullopt, element},
                                          {{"assessment"}, "Input timed out", nullptr},
                                          {{"plan"}, std::nullopt, nullptr}};
    const tavo::ReadBackVerdicts verdicts{{"plan", {ReadBackVerdict::Kind::Whole, {}}}};
    const auto selected = tavo::select_for_verify(targets, results, verdicts);
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[0].target.keys.front(), "subjective");
    EXPECT_EQ(selected[0].element, nullptr);
    EXPECT_EQ(selected[1].target.keys.front(), "objective");
    EXPECT_EQ(selected[1].element, element);
}

}  // namespace
