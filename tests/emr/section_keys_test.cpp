// The keys Send to EMR gives a note's sections, and the key under which a note's patient is
// remembered.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "emr/note_key.h"
#include "emr/section_keys.h"

namespace tavo {
namespace {

TEST(SectionKeyBase, TitlesBecomeAsciiKeys) {
    struct Case {
        const char* title;
        std::size_t position;
        std::string key;
    };
    const std::vector<Case> cases{
        {"Subjective", 1, "subjective"},
        {"Assessment and Plan", 3, "assessment-and-plan"},
        {"  **Plan:**  ", 2, "plan"},
        {"A/P", 1, "a-p"},
        {"\xC3\x89valuation et plan", 1, "valuation-et-plan"},
        {"HPI (today)", 1, "hpi--today"},
        // One dash per accented letter, not one per byte of it.
        {"M\xC3\xA9" "dicaments", 4, "m-dicaments"},
        {"***", 5, "s5"},
        {"\xC3\x89", 2, "s2"},
        {"", 7, "s7"},
        {"History of present illness and review of systems", 1, "history-of-present-illness-and-r"},
    };
    for (const auto& c : cases) EXPECT_EQ(section_key_base(c.title, c.position), c.key) << c.title;
}

TEST(SectionKeys, RepeatedTitlesAreNumberedAndNeverCollide) {
    struct Case {
        const char* name;
        std::vector<std::string> titles;
        std::vector<std::string> keys;
    };
    const std::vector<Case> cases{
        {"distinct", {"Subjective", "Objective", "Plan"}, {"subjective", "objective", "plan"}},
        {"a repeat", {"Plan", "Note", "Plan", "Plan"}, {"plan", "note", "plan-2", "plan-3"}},
        // "Plan 2" takes plan-2 itself, so the second "Plan" counts on to plan-3.
        {"a title that reads like a numbered key", {"Plan", "Plan 2", "Plan"}, {"plan", "plan-2", "plan-3"}},
        {"keys made from positions", {"***", "###"}, {"s1", "s2"}},
    };
    for (const auto& c : cases) EXPECT_EQ(section_keys(c.titles), c.keys) << c.name;
}

TEST(SendSections, KeysLabelsAndPlainHeadings) {
    const auto sections = send_sections("## Subjective\ncough\n## Plan\n**Diet**\nrest\n## Plan\nreview");
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0], (SendSection{"subjective", "Subjective", "cough", "Subjective:\ncough"}));
    EXPECT_EQ(sections[1], (SendSection{"plan", "Plan", "Diet:\nrest", "Plan:\nDiet:\nrest"}));
    EXPECT_EQ(sections[2].key, "plan-2");

    const auto whole = send_sections("just a line\nand another");
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].key, "note");
    EXPECT_EQ(whole[0].text, "just a line\nand another");
}

// Reference values from an independent SipHash-1-3 (checked against the published SipHash-2-4
// vector with the rounds changed), keys 0, over the bytes and one 0xFF byte.
TEST(NoteKey, VisitIdElseTheHashOfTheNormalisedText) {
    EXPECT_EQ(note_text_hash(""), "30406ea523c53def");
    EXPECT_EQ(note_text_hash("Subjective: cough"), "9c7f22df53fe3f5e");
    EXPECT_EQ(note_text_hash("\xC3\x89valuation: stable"), "a9ed14a8cd9f6593");
    EXPECT_EQ(note_text_hash("note 203"), "823c8b88bd7d4f") << "no zero padding";

    EXPECT_EQ(note_key("Subjective: cough", std::nullopt), "note:9c7f22df53fe3f5e");
    EXPECT_EQ(note_key("\r\n  Subjective: cough \r\n", std::nullopt), "note:9c7f22df53fe3f5e")
        << "line ends and surrounding space do not change the key";
    EXPECT_NE(note_key("Subjective: cough.", std::nullopt), note_key("Subjective: cough", std::nullopt));
    EXPECT_EQ(note_key("Subjective: cough", std::string("v-42")), "visit:v-42");
}

}  // namespace
}  // namespace tavo
