#include "settings/settings_repair.h"

#include <gtest/gtest.h>

namespace tavo {
namespace {

struct RepairCase {
    const char* name;
    const char* text;
    const char* repaired;
};

void PrintTo(const RepairCase& c, std::ostream* os) { *os << c.name; }

const RepairCase repair_cases[] = {
    {"LineCommentKeepsItsLineFeed", "{\"a\": 1 // note\r\n}", "{\"a\": 1 \n}"},
    {"LineCommentAtEnd", "{} // the end", "{} "},
    {"BlockComment", "{/* x */\"a\": 1}", "{\"a\": 1}"},
    {"BlockCommentNeedsItsOwnEnd", "{/*/ still comment */\"a\": 1}", "{\"a\": 1}"},
    {"UnterminatedBlockCommentDropsTheRest", "{\"a\": 1 /* open", "{\"a\": 1 "},
    {"TrailingCommaBeforeBrace", "{\"a\": 1,\n}", "{\"a\": 1\n}"},
    {"TrailingCommaBeforeBracketAfterUnicodeSpace", "[1,\u3000\u2028]", "[1\u3000\u2028]"},
    {"CommaBeforeValueStays", "[1, 2]", "[1, 2]"},
    {"CommaAtEndStays", "[1,", "[1,"},
    {"CommentBetweenCommaAndBracketKeepsTheComma", "[1, /* c */]", "[1, ]"},
    {"SlashesInsideStringSurvive", R"({"u": "http://x/*y*/", "v": 2,})", R"({"u": "http://x/*y*/", "v": 2})"},
    {"EscapedQuoteDoesNotEndString", R"({"q": "a\" // b", "c": [1,],})", R"({"q": "a\" // b", "c": [1]})"},
    {"EscapedBackslashBeforeQuote", R"({"q": "a\\", "c": 1 //x)", R"({"q": "a\\", "c": 1 )"},
    {"BackslashLastInText", "\"abc\\", "\"abc\\"},
    {"LoneSlashIsCopied", "{\"a\": 1/2}/", "{\"a\": 1/2}/"},
    {"CommaInsideStringStays", R"({"a": ",}"})", R"({"a": ",}"})"},
};

class RepairJsonSyntax : public testing::TestWithParam<RepairCase> {};

TEST_P(RepairJsonSyntax, DropsCommentsAndTrailingCommasOutsideStrings) {
    EXPECT_EQ(repair_json_syntax(GetParam().text), GetParam().repaired);
}

INSTANTIATE_TEST_SUITE_P(Cases, RepairJsonSyntax, testing::ValuesIn(repair_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavo
