// Note sections: headings in English and French, vital signs that look like headings,
// plain and Markdown headings, and the rewrite of Markdown headings.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "emr/safe_label.h"
#include "emr/sections.h"

namespace tavo {
namespace {

// The no-break space is two bytes in UTF-8, so code that tests single bytes for white space does
// not see it.
const std::string nbsp = "\xC2\xA0";
// Follows its letter: "E" and this mark are three bytes that read as one accented capital, while
// the composed form is two bytes.
const std::string acute = "\xCC\x81";  // combining acute accent

// heading_key maps a line to one fixed English title and the content after the colon, or to
// nothing when the line is no known heading.
TEST(HeadingKey, KnownHeadingsAndMeasurements) {
    struct Case {
        const char* name;
        std::string line;
        std::optional<HeadingKey> expected;
    };
    // One-letter headings carry the extra rules. They need a colon, and they give way when the
    // rest reads as a measurement: "P: 72 bpm" is a pulse, but "A: 3 days of cough" is a heading
    // because words follow the number. The full word has no such doubt, so "Plan: 72" stays a
    // heading. One space between the degree sign and its C still makes a temperature, two do not.
    const std::vector<Case> cases = {
        {"word with colon", "Subjective:", HeadingKey{"Subjective", ""}},
        {"bold letter", "**S:**", HeadingKey{"Subjective", ""}},
        {"markdown", "## Subjective", HeadingKey{"Subjective", ""}},
        {"capitals", "SUBJECTIVE", HeadingKey{"Subjective", ""}},
        {"letter without colon", "S", std::nullopt},
        {"letter with content", "S: cough", HeadingKey{"Subjective", "cough"}},
        {"lower-case letter", "s:", HeadingKey{"Subjective", ""}},
        {"pulse", "P: 72 bpm", std::nullopt},
        {"pulse in capitals", "P: 72 BPM", std::nullopt},
        {"blood pressure", "P: 120/80", std::nullopt},
        {"saturation", "O: 98%", std::nullopt},
        {"approximate", "P: ~72", std::nullopt},
        {"at least, with a space", "P: \xE2\x89\xA5 90%", std::nullopt},
        {"temperature", "P: 37.5 \xC2\xB0" "C", std::nullopt},
        {"temperature, bare degree", "P: 37\xC2\xB0", std::nullopt},
        {"temperature, comma decimal", "P: 37,5", std::nullopt},
        {"weight", "P: 5 kg", std::nullopt},
        {"bare number", "P: 72", std::nullopt},
        {"two spaces after the degree keep the heading", "P: 37\xC2\xB0  C", HeadingKey{"Plan", "37\xC2\xB0  C"}},
        {"number then words", "A: 3 days of cough", HeadingKey{"Assessment", "3 days of cough"}},
        {"plan with content", "P: continue the current dose", HeadingKey{"Plan", "continue the current dose"}},
        {"long alias with a number", "Plan: 72", HeadingKey{"Plan", "72"}},
        {"a/p", "A/P:", HeadingKey{"Assessment and Plan", ""}},
        {"a & p is no alias", "A & P:", std::nullopt},
        {"a&p needs its colon", "A&P", std::nullopt},
        {"assessment & plan", "Assessment & Plan: stable", HeadingKey{"Assessment and Plan", "stable"}},
        {"runs of spaces", "Assessment and   Plan:", HeadingKey{"Assessment and Plan", ""}},
        {"no-break space inside", "Assessment" + nbsp + "and plan:", HeadingKey{"Assessment and Plan", ""}},
        {"bold with trailing marks", "  **Plan**:  rest  ", HeadingKey{"Plan", "rest"}},
        {"french subjective, space before colon", "Subjectif :", HeadingKey{"Subjective", ""}},
        {"french objective", "Objectif", HeadingKey{"Objective", ""}},
        {"french assessment in capitals", "\xC3\x89VALUATION", HeadingKey{"Assessment", ""}},
        {"french assessment without accent", "evaluation: stable", HeadingKey{"Assessment", "stable"}},
        {"french a and p, composed", "\xC3\x89valuation et plan :", HeadingKey{"Assessment and Plan", ""}},
        {"french a and p, decomposed", "E" + acute + "valuation et plan:", HeadingKey{"Assessment and Plan", ""}},
        {"french short a/p", "\xC3\x89/P: repos", HeadingKey{"Assessment and Plan", "repos"}},
        {"french short a/p needs its colon", "\xC3\x89/P", std::nullopt},
        {"impression", "Impression: URTI", HeadingKey{"Assessment", "URTI"}},
        {"heading with more words", "Subjective findings:", std::nullopt},
        {"list item", "- Plan:", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(heading_key(c.line), c.expected) << c.name;
}

// plain_heading accepts headings outside the known list, so it goes by shape: a short line ending
// in its only colon, a Markdown heading, or a line wholly in bold.
TEST(PlainHeading, LinesThatLookLikeHeadings) {
    const std::string e_acute = "\xC3\xA9";
    std::string sixty_chars;  // 59 letters and the colon, two bytes each letter
    for (int i = 0; i < 59; ++i) sixty_chars += e_acute;
    // 60 letters here, so with the colon added in the table the line has 61 characters, one more
    // than the accepted row.
    std::string sixty_one_chars = "a" + sixty_chars;
    struct Case {
        const char* name;
        std::string line;
        std::optional<std::string> expected;
    };
    // The length limit counts characters, colon included, not bytes: 59 accented letters and a
    // colon are 119 bytes but 60 characters, and pass. Six words pass and eight do not. A colon
    // inside the text, as in "Time: 10:30:", rules the line out, since it is more likely a value
    // than a title. Marks with nothing between them give no heading.
    const std::vector<Case> cases = {
        {"colon heading", "History of present illness:", "History of present illness"},
        {"eight words", "Reason for this very long visit today was:", std::nullopt},
        {"six words", "One two three four five six:", "One two three four five six"},
        {"colon not last", "BP: 120/80", std::nullopt},
        {"two colons", "Time: 10:30:", std::nullopt},
        {"dash list item", "- Plan:", std::nullopt},
        {"numbered list item", "1. Plan:", std::nullopt},
        {"bullet list item", "\xE2\x80\xA2 Meds:", std::nullopt},
        {"markdown", "## Social history", "Social history"},
        {"markdown with colon", "### Meds:", "Meds"},
        {"seven marks", "####### Deep", std::nullopt},
        {"bold", "**Medications**", "Medications"},
        {"bold with colon", "**Meds:**", "Meds"},
        {"bold of five bytes", "**A**", "A"},
        {"bold marks only", "*****", std::nullopt},
        {"four marks", "****", std::nullopt},
        {"no colon", "Plan", std::nullopt},
        {"mark glued to word", "##Plan", std::nullopt},
        {"no-break space before colon", "Assessment" + nbsp + ":", "Assessment"},
        {"sixty characters in 119 bytes", sixty_chars + ":", sixty_chars},
        {"sixty-one characters", sixty_one_chars + ":", std::nullopt},
        {"blank", "   ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(plain_heading(c.line), c.expected) << c.name;
}

TEST(HeadingHelpers, ListItemsMarkdownAndCleaning) {
    struct ListCase {
        std::string line;
        bool expected;
    };
    // A marker counts only with white space after it, and a no-break space will do. That is what
    // separates "* x" from the bold mark in "** x", and "1. x" from "1.x". Leading spaces do not
    // matter, and a marker alone on its line is no item.
    const std::vector<ListCase> list_cases = {
        {"- x", true},   {"-x", false},   {"-", false},     {"\xE2\x80\xA2 x", true}, {"+ x", true},
        {"* x", true},   {"** x", false}, {"1. x", true},   {"12) x", true},          {"1.x", false},
        {"1.", false},   {"a. x", false}, {"   - x", true}, {"-" + nbsp + "x", true},
    };
    for (const auto& c : list_cases) EXPECT_EQ(is_list_item(c.line), c.expected) << c.line;

    // One to six marks, then a space and some text. "#x" is refused for the missing space and "#"
    // for the missing text.
    EXPECT_TRUE(is_markdown_heading("# x"));
    EXPECT_TRUE(is_markdown_heading("###### x"));
    EXPECT_FALSE(is_markdown_heading("####### x"));
    EXPECT_FALSE(is_markdown_heading("#"));
    EXPECT_FALSE(is_markdown_heading("#x"));

    // Marks and spaces come off both ends in whatever order they are mixed, as "#  _*x*_  " shows.
    // The colon stays; removing it is the job of strip_heading_colon.
    EXPECT_EQ(clean_heading_text("## **Plan:** "), "Plan:");
    EXPECT_EQ(clean_heading_text("***"), "");
    EXPECT_EQ(clean_heading_text("#  _*x*_  "), "x");
    // The colon is looked for before the text is trimmed. Here the last character is a space, so
    // the colon survives and only the outer spaces go.
    EXPECT_EQ(strip_heading_colon(" Plan : "), "Plan :");  // only a last colon goes
    EXPECT_EQ(strip_heading_colon("Plan :"), "Plan");
    // With nothing left before the colon there is no heading, which is reported as no value and
    // not as an empty title.
    EXPECT_EQ(strip_heading_colon(":"), std::nullopt);
}

// Gives the nested braces in the table a definite type, so a list of string triples cannot be read
// as some other constructor of the vector.
std::vector<NoteSection> sections(std::initializer_list<NoteSection> list) { return list; }

TEST(NoteToSections, NotesOfEveryShape) {
    std::string long_body;
    for (int i = 0; i < 5000; ++i) long_body += "line " + std::to_string(i) + "\n";
    // The last line feed goes because section bodies come back trimmed; with it the expected text
    // would never match.
    long_body.pop_back();
    // Each expected section holds its title, its content without the heading, and its full text
    // with the heading as written. A known heading gets the English title, yet the full text keeps
    // "Subjectif :".
    struct Case {
        const char* name;
        std::string note;
        std::vector<NoteSection> expected;
    };
    // Known headings split a note only when there are at least two; "Plan: rest" alone leaves one
    // section called Note. Once they do split it, other lines stay content even if they look like
    // headings, so "P: 72 bpm" and "BP: 120/80" remain under Objective until "P: rest" opens the
    // plan. Text above the first heading is put in front of that section's content, so nothing
    // dictated is lost, though the blank line between them goes. An empty note still gives one
    // section, with empty text.
    const std::vector<Case> cases = {
        {"english soap",
         "Subjective: cough for 3 days\nObjective:\nafebrile, chest clear\nAssessment: viral URTI\nPlan: fluids\nrest",
         sections({{"Subjective", "cough for 3 days", "Subjective: cough for 3 days"},
                   {"Objective", "afebrile, chest clear", "Objective:\nafebrile, chest clear"},
                   {"Assessment", "viral URTI", "Assessment: viral URTI"},
                   {"Plan", "fluids\nrest", "Plan: fluids\nrest"}})},
        {"french soap with CR LF",
         "Subjectif :\r\ntoux depuis 3 jours\r\nObjectif :\r\nafe\xCC\x81" "brile\r\n\xC3\x89VALUATION ET PLAN :\r\nIVRS, repos\r\n",
         sections({{"Subjective", "toux depuis 3 jours", "Subjectif :\ntoux depuis 3 jours"},
                   {"Objective", "afe\xCC\x81" "brile", "Objectif :\nafe\xCC\x81" "brile"},
                   {"Assessment and Plan", "IVRS, repos", "\xC3\x89VALUATION ET PLAN :\nIVRS, repos"}})},
        {"french with decomposed accent",
         "E\xCC\x81valuation et plan: repos\nSubjectif: toux",
         sections({{"Assessment and Plan", "repos", "E\xCC\x81valuation et plan: repos"},
                   {"Subjective", "toux", "Subjectif: toux"}})},
        {"vital signs stay content",
         "S: cough\nO: afebrile\nP: 72 bpm\nBP: 120/80\nA: bronchitis\nP: rest",
         sections({{"Subjective", "cough", "S: cough"},
                   {"Objective", "afebrile\nP: 72 bpm\nBP: 120/80", "O: afebrile\nP: 72 bpm\nBP: 120/80"},
                   {"Assessment", "bronchitis", "A: bronchitis"},
                   {"Plan", "rest", "P: rest"}})},
        {"text before the first heading",
         "Visit with J. Doe\n\nSubjective: cough\nPlan: rest",
         sections({{"Subjective", "Visit with J. Doe\ncough", "Visit with J. Doe\nSubjective: cough"},
                   {"Plan", "rest", "Plan: rest"}})},
        {"preamble before a heading without content",
         "Dictated note\nSubjective:\nPlan:\nrest",
         sections({{"Subjective", "Dictated note", "Dictated note\nSubjective:"}, {"Plan", "rest", "Plan:\nrest"}})},
        {"one known heading is not enough",
         "Plan: rest\nFollow up in 2 weeks",
         sections({{"Note", "Plan: rest\nFollow up in 2 weeks", "Plan: rest\nFollow up in 2 weeks"}})},
        {"an unknown a & p falls through to one note",
         "A & P:\nstable\nS: cough",
         sections({{"Note", "A & P:\nstable\nS: cough", "A & P:\nstable\nS: cough"}})},
        {"plain headings",
         "History of present illness:\ncough x3 days\nMedications:\nnone\n",
         sections({{"History of present illness", "cough x3 days", "History of present illness:\ncough x3 days"},
                   {"Medications", "none", "Medications:\nnone"}})},
        {"markdown plain headings",
         "# Visit\n## Chief complaint\ncough\n## Exam\nclear",
         sections({{"Visit", "", "# Visit"},
                   {"Chief complaint", "cough", "## Chief complaint\ncough"},
                   {"Exam", "clear", "## Exam\nclear"}})},
        {"markdown soap",
         "## Subjective\ncough\n## Objective\nclear",
         sections({{"Subjective", "cough", "## Subjective\ncough"}, {"Objective", "clear", "## Objective\nclear"}})},
        {"no-break spaces around",
         nbsp + "Subjective:" + nbsp + "cough" + nbsp + "\nPlan:" + nbsp + "rest" + nbsp,
         sections({{"Subjective", "cough", "Subjective:" + nbsp + "cough"}, {"Plan", "rest", "Plan:" + nbsp + "rest"}})},
        {"carriage returns alone",
         "S: a\rP: b",
         sections({{"Subjective", "a", "S: a"}, {"Plan", "b", "P: b"}})},
        {"no headings",
         "  Patient well.\r\nNo change.  ",
         sections({{"Note", "Patient well.\nNo change.", "Patient well.\nNo change."}})},
        {"empty", "", sections({{"Note", "", ""}})},
        {"blank", " \n\t\n", sections({{"Note", "", ""}})},
        {"very long sections",
         "Subjective:\n" + long_body + "\nPlan:\n" + long_body,
         sections({{"Subjective", long_body, "Subjective:\n" + long_body}, {"Plan", long_body, "Plan:\n" + long_body}})},
    };
    // The whole vector is compared, so an extra, missing or reordered section fails as well as a
    // wrong text.
    for (const auto& c : cases) EXPECT_EQ(note_to_sections(c.note), c.expected) << c.name;
}

TEST(NormalizeNoteText, LineEndsAndSurroundingSpace) {
    EXPECT_EQ(normalize_note_text("\r\n  a\r\nb\r\n\r\n"), "a\nb");
    // Only the pair CR LF becomes a line feed here. note_to_sections, in contrast, also breaks
    // lines at a lone CR, as its "S: a\rP: b" row shows.
    EXPECT_EQ(normalize_note_text(nbsp + "a\rb" + nbsp), "a\rb");  // a lone CR stays
    EXPECT_EQ(normalize_note_text(" \t "), "");
}

// The rewrite works line by line. A heading comes out without marks and with a colon; any other
// line must keep its exact bytes, spaces and line end included.
TEST(MarkdownHeadingsToPlain, HeadingLinesRewrittenOthersKept) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // A rewritten line is also trimmed, so "  ## Exam  " becomes "Exam:" and a heading ended by CR
    // LF loses its CR, while the next line keeps both its trailing spaces and its CR. "**P: 72
    // bpm**" loses its marks but gains no colon, because it is a measurement and must not turn
    // into a heading. Where no text is left once the marks are gone, as with "**:**" or a lone
    // "#", the line stays as it was.
    const std::vector<Case> cases = {
        {"markdown known heading", "## Plan\nrest", "Plan:\nrest"},
        {"bold known heading with content", "**Subjective:** cough", "Subjective: cough"},
        {"markdown plain heading", "## History of present illness", "History of present illness:"},
        {"underscored heading", "__Plan__", "Plan:"},
        {"final line feed kept", "**Note**\n", "Note:\n"},
        {"list item kept", "- **Plan**", "- **Plan**"},
        {"single star kept", "* Plan", "* Plan"},
        {"lone mark kept", "#\n", "#\n"},
        {"marks around a colon only", "**:**", "**:**"},
        {"bold sentence kept",
         "**bold text in a sentence that is long and not a heading at all, really**",
         "**bold text in a sentence that is long and not a heading at all, really**"},
        {"bold vital sign only loses its marks", "**P: 72 bpm**", "P: 72 bpm"},
        {"CR LF: only the heading piece changes", "## Plan\r\nrest  \r\n", "Plan:\nrest  \r\n"},
        {"other lines byte for byte", "  text  \n\n  ## Exam  \n", "  text  \n\nExam:\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(markdown_headings_to_plain(c.text), c.expected) << c.name;
}

// safe_label lets through only labels from a fixed vocabulary and turns everything else into
// "other", so free text, which could name a patient, does not come out.
TEST(SafeLabel, KnownLabelsPassOthersAreMasked) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // Case, outer spaces, closing colons and the choice between space, dash and underscore are
    // evened out before the lookup: "follow_up" and "Follow-up" give the same label. A closing
    // "note" is dropped from "HPI Note" but kept in "SOAP note", and "Note" alone is a label
    // itself. The accented French heading is masked although heading_key knows it, as the
    // vocabulary here is a different one.
    const std::vector<Case> cases = {
        {"Assessment & Plan:", "assessment-&-plan"},
        {"HPI Note", "hpi"},
        {"Vitals_signs", "other"},
        {"  Subjective::  ", "subjective"},
        {"Follow-up", "follow-up"},
        {"follow_up", "follow-up"},
        {"SOAP note", "soap-note"},
        {"Note", "note"},
        {"History of present illness", "history-of-present-illness"},
        {"A", "a"},
        {"P:", "p"},
        {"S", "s"},
        {"\xC3\x89VALUATION", "other"},
        {"Mr Smith's letter", "other"},
        {"", "other"},
    };
    for (const auto& c : cases) EXPECT_EQ(safe_label(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace tavo
