// The cut of a long text for a log line never splits a UTF-8 sequence.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "shell/log_unicode.h"

namespace {

struct CutCase {
    const char* name;
    std::string text;
    std::size_t limit;
    std::string kept;
};

class FirstCodePoints : public testing::TestWithParam<CutCase> {};

TEST_P(FirstCodePoints, KeepsWholeCodePoints) {
    EXPECT_EQ(std::string(tavo::first_code_points(GetParam().text, GetParam().limit)), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstCodePoints,
    testing::Values(CutCase{"Ascii", "abcdef", 3, "abc"}, CutCase{"ShorterThanTheLimit", "abc", 10, "abc"},
                    CutCase{"Empty", "", 5, ""}, CutCase{"LimitZero", "abc", 0, ""},
                    // "é" is two bytes and "😀" four: a cut after two code points keeps both bytes of "é".
                    CutCase{"TwoByteSequence", "a\xC3\xA9z", 2, "a\xC3\xA9"},
                    CutCase{"FourByteSequence", "\xF0\x9F\x98\x80xy", 1, "\xF0\x9F\x98\x80"},
                    // A stray continuation byte belongs to the code point before it; a lone lead byte counts as one.
                    CutCase{"StrayContinuation", "a\x80" "bc", 2, "a\x80" "b"},
                    CutCase{"LoneLeadByte", "\xC3" "bc", 2, "\xC3" "b"}),
    [](const testing::TestParamInfo<CutCase>& info) { return info.param.name; });

}  // namespace
