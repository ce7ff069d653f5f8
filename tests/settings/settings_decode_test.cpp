/*
 * Checks how the raw bytes of a settings file become UTF-8 text, which note goes with the result,
 * and how the ends of that text are trimmed. A table of byte strings feeds one parameterized test,
 * with two helpers to build its UTF-16 inputs; trimming has a table of its own. Text already in
 * valid UTF-8 without a mark must come through unchanged and without a note.
 */
#include "settings/settings_decode.h"

#include <gtest/gtest.h>

namespace tavo {
namespace {

using namespace std::string_literals;

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::string text;
    std::optional<std::string> note;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of DecodeCase.
// Failures then show the row's name in place of its raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

// Writes the low byte of each unit first and adds no mark. A character beyond U+FFFF arrives as
// two units: U+1F600 is D83D DE00 and becomes 3D D8 00 DE.
std::string utf16le(std::u16string_view s) {
    std::string out;
    for (char16_t u : s) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

std::string utf16be(std::u16string_view s) {
    std::string out;
    for (char16_t u : s) {
        out += static_cast<char>(u >> 8);
        out += static_cast<char>(u & 0xFF);
    }
    return out;
}

// The s suffix keeps zero bytes that would otherwise end the string, and literals are split after
// some hex escapes because a following letter such as c would be read as another hex digit. In
// MaximalSubparts, F1 80 80, E1 80 and C2 are three cut-off sequences, hence three U+FFFD before
// the b.
const std::vector<DecodeCase> decode_cases = {
    {"PlainUtf8", "{\"a\":\"é\"}", "{\"a\":\"é\"}", std::nullopt},
    {"Empty", "", "", std::nullopt},
    {"OneByte", "{", "{", std::nullopt},
    {"Utf8Mark", "\xEF\xBB\xBF{}", "{}", "a UTF-8 byte order mark"},
    {"Utf8MarkAlone", "\xEF\xBB\xBF", "", "a UTF-8 byte order mark"},
    {"Utf8MarkWithBadBytesNamesTheMark", "\xEF\xBB\xBF\"\xFF\"", "\"\xEF\xBF\xBD\"", "a UTF-8 byte order mark"},
    {"Utf16LeMark", "\xFF\xFE" + utf16le(u"{\"é\":1}"), "{\"é\":1}", "UTF-16 text"},
    {"Utf16LeMarkAlone", "\xFF\xFE", "", "UTF-16 text"},
    {"Utf16LeWithoutMark", utf16le(u"{}"), "{}", "UTF-16 text"},
    {"Utf16BeMark", "\xFE\xFF" + utf16be(u"{\"語\":1}"), "{\"語\":1}", "UTF-16 text"},
    {"Utf16BeWithoutMarkIsUtf8WithZeros", utf16be(u"{}"), "\0{\0}"s, std::nullopt},
    {"Utf16OddLastByteIgnored", "\xFF\xFE" + utf16le(u"{}") + "x", "{}", "UTF-16 text"},
    {"Utf16SurrogatePair", "\xFF\xFE" + utf16le(u"\U0001F600"), "\U0001F600", "UTF-16 text"},
    {"Utf16UnpairedSurrogate", "\xFF\xFE" + utf16le(u"a") + "\x00\xD8"s + utf16le(u"b"), "a\uFFFDb", "UTF-16 text"},
    {"ZeroBytesAreUtf8", "\0\0\0\0"s, "\0\0\0\0"s, std::nullopt},
    {"InvalidByteInString", "{\"a\":\"x\xFFy\"}", "{\"a\":\"x\uFFFDy\"}", "invalid UTF-8 bytes"},
    // Maximal subparts, as in the Unicode Standard's example: one U+FFFD per subpart.
    {"MaximalSubparts", "a\xF1\x80\x80\xE1\x80\xC2" "b\x80" "c\x80\xBF" "d",
     "a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd", "invalid UTF-8 bytes"},
    {"EncodedSurrogateIsIllFormed", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD", "invalid UTF-8 bytes"},
    {"TruncatedAtEnd", "ok\xE2\x82", "ok\uFFFD", "invalid UTF-8 bytes"},
};

class DecodeSettingsBytes : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeSettingsBytes, TextAndNote) {
    const auto& c = GetParam();
    auto d = decode_settings_bytes(c.bytes);
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.note, c.note);
}

// Row names become part of the test names, so they must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, DecodeSettingsBytes, testing::ValuesIn(decode_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrimSettingsText, RemovesWhiteSpaceMarksAndZerosFromBothEnds) {
    // Several of these marks and spaces take two or three bytes in UTF-8, such as C2 A0 for
    // U+00A0, so trimming has to work on whole characters and not on bytes.
    const std::pair<std::string, std::string> cases[] = {
        {" \t\r\n{} \n", "{}"},
        {"\uFEFF\0 \u3000{\"a\": 1}\u00a0\0\uFEFF\u2029"s, "{\"a\": 1}"},
        {"\0\0\0"s, ""},
        {"  \n\r\n  ", ""},
        {"{ \0 }"s, "{ \0 }"s},  // only the ends are trimmed
        {"\u200b{}", "\u200b{}"},  // zero width space has no White_Space property
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(trim_settings_text(in), out) << in;
}

}  // namespace
}  // namespace tavo
