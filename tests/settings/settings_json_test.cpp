/*
 * Checks the reading and writing of the settings record as JSON, down to exact error messages and
 * exact output text. One table of inputs drives two tests: the first reads each row as text, the
 * second parses it into a JSON value first and reads that, so the table also records where the two
 * readers may differ. Single tests then cover the readers for parts of the record and the generic
 * parser's limits. The writing half compares whole or partial output with literal text, and reads
 * it back to show that nothing is lost.
 */
#include "settings/settings_json.h"

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

namespace tavo {
namespace {

// How the reader from a parsed value relates to the reader from text for a row.
enum class Value {
    Same,       // same result as the text reader
    Succeeds,   // the text repeats a key; a parsed value keeps the last one and reads
    NotJson,    // not JSON for a generic parser either (comments, trailing text)
};

// A row with an error leaves `check` idle in the text test. With Value::Succeeds both are set:
// `error` holds for the text reader and `check` for the parsed value.
struct ReadCase {
    const char* name;
    std::string text;
    // "*" stands for a failure with a message that is not compared, for rows where the wording
    // belongs to the JSON syntax check.
    std::string error;  // empty: the read succeeds and `check` holds
    Value value = Value::Same;
    std::function<void(const Settings&)> check = [](const Settings&) {};
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReadCase. It makes a failing row show its name instead of a dump of its bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// A record read without a version gets 0, while default_settings() carries 1. So "{}" and "[]"
// equal the defaults only after the version is set to 0 here.
Settings defaults_with_version(std::uint32_t v) {
    Settings s = default_settings();
    s.version = v;
    return s;
}

// Objects match members by exact key, and arrays match them by position. The record has 11 fields,
// so a top-level array of 12 fails, while a shorter one such as [1] leaves the rest at their
// defaults. Bar places are stricter: an array needs exactly 3 elements, and an object needs all
// its keys, the first absent one in field order being named.
const std::vector<ReadCase> read_cases = {
    {"EmptyObjectIsDefaultsWithVersion0", "{}", "", Value::Same,
     [](const Settings& s) { EXPECT_EQ(s, defaults_with_version(0)); }},
    {"EmptyArrayIsDefaultsWithVersion0", "[]", "", Value::Same,
     [](const Settings& s) { EXPECT_EQ(s, defaults_with_version(0)); }},
    {"ArrayOfOneIsDefaultsWithVersion1", "[1]", "", Value::Same,
     [](const Settings& s) { EXPECT_EQ(s, default_settings()); }},
    {"ArrayFormFillsFieldsInOrder", R"([3, "staging", ["O", "P"], true, false, 7, 900, true, true,
        ["K", "toggle", "t1", "clinical", "c1", [["m", 1, 2]], true, "H", "eng", "visit", "v", true],
        [true, "E", "oscar", [{"account": "a", "app": "x", "name": "X", "browser": true}]]])",
     "", Value::Same,
     [](const Settings& s) {
         // Version 3 comes through unchanged: the reader checks that the number fits in 32 bits,
         // not that it is a known version.
         EXPECT_EQ(s.version, 3u);
         EXPECT_EQ(s.environment, Environment::Staging);
         EXPECT_EQ(s.hotkeys, (Hotkeys{"O", "P"}));
         EXPECT_TRUE(s.sectionMode);
         EXPECT_FALSE(s.stripSectionHeadings);
         EXPECT_EQ(s.noteTtlMinutes, 7u);
         EXPECT_EQ(s.restoreDelayMs, 900u);
         EXPECT_TRUE(s.onboarded);
         EXPECT_TRUE(s.trayHintShown);
         // The initialiser follows the same field order as the nested array in the input, so
         // moving a field in the struct changes the meaning of both.
         DictationSettings d{"K", DictationMode::Toggle, "t1", DictationKind::Clinical, "c1",
                             {HudPosition{"m", 1, 2}}, true, "H", "eng", BarMode::Visit, "v", true};
         EXPECT_EQ(s.dictation, d);
         // An approval is flat in JSON, but the record nests it: `account` stays outside, and app,
         // name, host and browser go into EmrApp. The input has no host, which reads as an empty
         // optional. Unlike the other records, an approval is not accepted in array form.
         EXPECT_EQ(s.emr, (EmrSettings{true, "E", "oscar", {EmrApproval{"a", EmrApp{"x", "X", std::nullopt, true}}}}));
     }},
    {"ArrayLongerThanRecordFails", R"([1, "production", {}, false, true, 30, 600, false, false, {}, {}, null])", "invalid length 12, expected fewer elements in array"},
    {"OtherTopLevelValueFails", R"("x")", R"(invalid type: string "x", expected struct Settings)"},
    {"NumberAtTopLevelFails", "5", "invalid type: integer `5`, expected struct Settings"},
    {"KeysMatchExactly", R"({"Version": 5, "version": 1, "SectionMode": true})", "", Value::Same,
     [](const Settings& s) { EXPECT_EQ(s, default_settings()); }},
    {"RepeatedVersionFailsText", R"({"version": 1, "version": 2})", "duplicate field `version`", Value::Succeeds,
     [](const Settings& s) { EXPECT_EQ(s.version, 2u); }},
    {"RepeatedKeyInNestedRecordFailsText", R"({"dictation": {"mode": "hold", "mode": "toggle"}})",
     "duplicate field `mode`", Value::Succeeds,
     [](const Settings& s) { EXPECT_EQ(s.dictation.mode, DictationMode::Toggle); }},
    {"RepeatedKeyInBarPlaceFailsText",
     R"({"dictation": {"hudPositions": [{"monitor": "a", "monitor": "b", "x": 1, "bottom": 2}]}})",
     "duplicate field `monitor`", Value::Succeeds,
     [](const Settings& s) { EXPECT_EQ(s.dictation.hudPositions.at(0).monitor, "b"); }},
    {"RepeatedUnknownKeyIsSkipped", R"({"extra": 1, "extra": {"a": 1, "a": 2}, "version": 1})", "", Value::Same,
     [](const Settings& s) { EXPECT_EQ(s, default_settings()); }},
    {"HotkeysKeepDefaultPasteAndSkipUnknown", R"({"hotkeys": {"open": "Alt+O", "other": [1, 2]}})", "", Value::Same,
     [](const Settings& s) { EXPECT_EQ(s.hotkeys, (Hotkeys{"Alt+O", "Control+Alt+V"})); }},
    {"NestedRecordOfWrongType", R"({"hotkeys": 5})", "invalid type: integer `5`, expected struct Hotkeys"},
    {"EnvironmentTextIsCaseSensitive", R"({"environment": "Staging"})",
     "unknown variant `Staging`, expected `staging` or `production`"},
    {"EnvironmentAsSingleMemberObject", R"({"environment": {"staging": null}})", "", Value::Same,
     [](const Settings& s) { EXPECT_EQ(s.environment, Environment::Staging); }},
    {"EnvironmentObjectMemberMustBeNull", R"({"environment": {"staging": 1}})",
     "invalid type: integer `1`, expected unit"},
    {"EnvironmentObjectNeedsOneMember", R"({"environment": {}})", "invalid value: map, expected map with a single key"},
    {"EnvironmentObjectWithTwoMembers", R"({"environment": {"staging": null, "production": null}})",
     "invalid value: map, expected map with a single key"},
    {"EnvironmentOfOtherType", R"({"environment": true})", "invalid type: boolean `true`, expected string or map"},
    {"ModeUnknownVariant", R"({"dictation": {"mode": "push"}})", "unknown variant `push`, expected `hold` or `toggle`"},
    {"TtlAsFloatFails", R"({"noteTtlMinutes": 30.0})", "invalid type: floating point `30.0`, expected u64"},
    {"TtlAsStringFails", R"({"noteTtlMinutes": "30"})", R"(invalid type: string "30", expected u64)"},
    {"TtlAtU64Maximum", R"({"noteTtlMinutes": 18446744073709551615})", "", Value::Same,
     [](const Settings& s) { EXPECT_EQ(s.noteTtlMinutes, std::numeric_limits<std::uint64_t>::max()); }},
    {"TtlBeyondU64IsAFloat", R"({"noteTtlMinutes": 18446744073709551616})",
     "invalid type: floating point `1.8446744073709552e19`, expected u64"},
    {"NegativeDelayFails", R"({"restoreDelayMs": -1})", "invalid value: integer `-1`, expected u64"},
    {"VersionAtU32Maximum", R"({"version": 4294967295})", "", Value::Same,
     [](const Settings& s) { EXPECT_EQ(s.version, 4294967295u); }},
    {"VersionBeyondU32Fails", R"({"version": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
    {"VersionWithExponentFails", R"({"version": 1e0})", "invalid type: floating point `1.0`, expected u32"},
    {"BooleanNeedsTrueOrFalse", R"({"sectionMode": 1})", "invalid type: integer `1`, expected a boolean"},
    {"TextNeedsString", R"({"hotkeys": {"open": null}})", "invalid type: null, expected a string"},
    {"OptionalTextTakesNull", R"({"dictation": {"lastTemplateId": null, "visitTemplate": "v"}})", "", Value::Same,
     [](const Settings& s) {
         // Null is accepted here because the field is optional. The same null for a plain string
         // such as `hotkeys.open` is an error.
         EXPECT_EQ(s.dictation.lastTemplateId, std::nullopt);
         EXPECT_EQ(s.dictation.visitTemplate, "v");
     }},
    {"OptionalTextOfWrongType", R"({"dictation": {"lastTemplateId": 5}})", "invalid type: integer `5`, expected a string"},
    {"BarPlaceAsArray", R"({"dictation": {"hudPositions": [["DP-1@0,0", 12, -3.5]]}})", "", Value::Same,
     [](const Settings& s) {
         // ASSERT stops the row here, as indexing an empty list on the next line would be
         // undefined.
         ASSERT_EQ(s.dictation.hudPositions.size(), 1u);
         // The integer 12 is taken for a floating-point field. The other direction is refused:
         // 30.0 for `noteTtlMinutes` fails even though its value is whole.
         EXPECT_EQ(s.dictation.hudPositions[0], (HudPosition{"DP-1@0,0", 12, -3.5}));
     }},
    {"BarPlaceArrayTooShort", R"({"dictation": {"hudPositions": [["m", 1]]}})",
     "invalid length 2, expected struct HudPosition with 3 elements"},
    {"BarPlaceArrayTooLong", R"({"dictation": {"hudPositions": [["m", 1, 2, 3]]}})",
     "invalid length 4, expected fewer elements in array"},
    {"BarPlaceMissingBottom", R"({"dictation": {"hudPositions": [{"monitor": "m", "x": 1}]}})",
     "missing field `bottom`"},
    {"BarPlaceMissingFieldsInOrder", R"({"dictation": {"hudPositions": [{"bottom": 1}]}})", "missing field `monitor`"},
    {"BarPlaceNullX", R"({"dictation": {"hudPositions": [{"monitor": "m", "x": null, "bottom": 1}]}})",
     "invalid type: null, expected f64"},
    {"ListMustBeArray", R"({"dictation": {"hudPositions": {}}})", "invalid type: map, expected a sequence"},
    {"ApprovalWithoutHost", R"({"emr": {"approved": [{"account": "a", "app": "x", "name": "X", "browser": false}]}})",
     "", Value::Same,
     [](const Settings& s) {
         ASSERT_EQ(s.emr.approved.size(), 1u);
         // Leaving out `host` is fine, but leaving out `browser` is an error, so a false value has
         // to be written out.
         EXPECT_EQ(s.emr.approved[0], (EmrApproval{"a", EmrApp{"x", "X", std::nullopt, false}}));
     }},
    {"ApprovalWithHostAndUnknownMember",
     R"({"emr": {"approved": [{"zz": 1, "host": "emr.example", "browser": true, "name": "X", "app": "x", "account": "a"}]}})",
     "", Value::Same,
     [](const Settings& s) {
         // Members are found by key whatever their order, and the unknown `zz` is skipped.
         EXPECT_EQ(s.emr.approved.at(0), (EmrApproval{"a", EmrApp{"x", "X", "emr.example", true}}));
     }},
    {"ApprovalWithoutBrowser", R"({"emr": {"approved": [{"account": "a", "app": "x", "name": "X"}]}})",
     "missing field `browser`"},
    {"ApprovalMissingAccountFirst", R"({"emr": {"approved": [{"name": "X"}]}})", "missing field `account`"},
    {"ApprovalAsArrayFails", R"({"emr": {"approved": [["a", "x", "X", null, false]]}})",
     "invalid type: sequence, expected struct EmrApproval"},
    {"ApprovalRepeatedHostFailsText",
     R"({"emr": {"approved": [{"account": "a", "app": "x", "name": "X", "host": "h", "host": null, "browser": true}]}})",
     "duplicate field `host`", Value::Succeeds,
     [](const Settings& s) { EXPECT_EQ(s.emr.approved.at(0).application.host, std::nullopt); }},
    {"CommentsFailTheTypedRead", "{\"version\": 1 // one\n}", "*", Value::NotJson},
    {"TrailingTextFails", R"({"version": 1} x)", "*", Value::NotJson},
    {"JsonWhiteSpaceAroundIsAllowed", " \t\r\n{\"version\": 1}\n\t ", "", Value::Same,
     [](const Settings& s) { EXPECT_EQ(s, default_settings()); }},
};

class ReadSettings : public testing::TestWithParam<ReadCase> {};

// The message is compared in full, so a reworded error breaks its row even when the read fails for
// the same reason.
TEST_P(ReadSettings, FromText) {
    const ReadCase& c = GetParam();
    auto r = read_settings_text(c.text);
    if (c.error.empty()) {
        // `*r` may be used only when the read succeeded, so the row ends here otherwise and prints
        // the reader's error.
        ASSERT_TRUE(r.has_value()) << r.error();
        c.check(*r);
    } else {
        ASSERT_FALSE(r.has_value());
        if (c.error != "*") {
            EXPECT_EQ(r.error(), c.error);
        }
    }
}

TEST_P(ReadSettings, FromParsedValue) {
    const ReadCase& c = GetParam();
    // nlohmann::json::parse would throw on these texts. parse_settings_json reports the failure as
    // an empty result, so it stands in for the parse here.
    if (c.value == Value::NotJson) {
        EXPECT_FALSE(parse_settings_json(c.text).has_value());
        return;
    }
    auto parsed = nlohmann::json::parse(c.text);
    auto r = read_settings(parsed);
    // By this point the parsed value has one member per key, so a duplicate cannot be reported.
    // {"version": 1, "version": 2} fails as text with a duplicate field error, but here it reads
    // as version 2 and goes through `check`.
    if (c.error.empty() || c.value == Value::Succeeds) {
        ASSERT_TRUE(r.has_value()) << r.error();
        c.check(*r);
    } else {
        ASSERT_FALSE(r.has_value());
        // Apart from repeated keys, both readers must give the same words for the same mistake, so
        // this is the very string the text test uses.
        EXPECT_EQ(r.error(), c.error);
    }
}

// Row names become part of the test names, so each must be unique and use only letters, digits and
// underscores. GoogleTest rejects the suite otherwise.
INSTANTIATE_TEST_SUITE_P(Cases, ReadSettings, testing::ValuesIn(read_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadSettingsParts, EnumerationReadersStandAlone) {
    // set_environment reads its argument with the enumeration reader alone.
    EXPECT_EQ(read_environment(nlohmann::json("staging")), Environment::Staging);
    // An enumeration value may also be an object with one member, whose key is the variant and
    // whose value is null.
    EXPECT_EQ(read_environment(nlohmann::json::parse(R"({"production": null})")), Environment::Production);
    EXPECT_EQ(read_environment(nlohmann::json(1)).error(), "invalid type: integer `1`, expected string or map");
    EXPECT_EQ(read_dictation_kind_text(R"("clinical")"), DictationKind::Clinical);
    EXPECT_EQ(read_bar_mode_text(R"("Visit")").error(), "unknown variant `Visit`, expected `dictation` or `visit`");
    EXPECT_EQ(read_dictation_mode(nlohmann::json("toggle")), DictationMode::Toggle);
    EXPECT_EQ(read_hud_position_text(R"(["m", 1, 2])"), (HudPosition{"m", 1, 2}));
    // The object also lacks app, name and browser, yet the error is about the repeated key: the
    // reader stops at the second `account` before it looks for absent fields.
    EXPECT_EQ(read_emr_approval_text(R"({"account": "a", "account": "b"})").error(), "duplicate field `account`");
}

TEST(ParseSettingsJson, KeepsLastOfRepeatedKeysAndRefusesInfiniteNumbers) {
    auto v = parse_settings_json(R"({"a": 1, "a": 2})");
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ((*v)["a"], 2);
    // A number a double cannot hold would be written back as null and lost.
    EXPECT_FALSE(parse_settings_json(R"({"x": 1e400})").has_value());
    EXPECT_FALSE(parse_settings_json(R"({"x": -1e400})").has_value());
    // The text reader refuses the same number, so an infinite bar place cannot get in by either
    // way.
    EXPECT_FALSE(read_settings_text(R"({"dictation": {"hudPositions": [["m", 1e400, 0]]}})").has_value());
}

// ---- writing

constexpr const char* default_file_text = R"({
  "version": 1,
  "environment": "production",
  "hotkeys": {
    "open": "Control+Alt+R",
    "paste": "Control+Alt+V"
  },
  "sectionMode": false,
  "stripSectionHeadings": true,
  "noteTtlMinutes": 30,
  "restoreDelayMs": 600,
  "onboarded": false,
  "trayHintShown": false,
  "dictation": {
    "hotkey": "RightControl",
    "mode": "hold",
    "lastTemplateId": null,
    "kind": "radiology",
    "lastClinicalTemplateId": null,
    "hudPositions": [],
    "onboarded": false,
    "hudHotkey": "Control+Alt+H",
    "language": "account",
    "bar": "dictation",
    "visitTemplate": null,
    "barMinimized": false
  },
  "emr": {
    "enabled": false,
    "hotkey": "Control+Alt+E",
    "emr": "other",
    "approved": []
  }
})";

// The comparison covers member order, two-space indents, `[]` for an empty list, null for an empty
// optional and the lack of a final line break. A new or moved field has to be entered in the
// literal as well.
TEST(WriteSettingsText, DefaultRecordHasTheFileForm) {
    EXPECT_EQ(settings_json_text(default_settings()), default_file_text);
}

// Holds values that are easy to damage on the way out: quotes inside a string, a fraction with no
// exact binary form, a number large enough for exponent form, and approvals both with and without
// a host.
Settings rich_settings() {
    Settings s = default_settings();
    s.environment = Environment::Staging;
    s.noteTtlMinutes = 45;
    s.dictation.lastTemplateId = "tpl-\"7\"";
    s.dictation.hudPositions = {{"DP-1@0,0", 120, -3.5}, {"screen@1920,0", 0.1, 1e20}};
    s.emr.approved = {{"acct-1", {"accuro", "Accuro EMR", std::nullopt, false}},
                      {"acct-2", {"chrome", "Oscar", "oscar.example", true}}};
    return s;
}

TEST(WriteSettingsText, ListsPutEachElementOnItsOwnLines) {
    const std::string text = settings_json_text(rich_settings());
    // The fragment starts with the indent of `hudPositions` and runs past the closing bracket, so
    // it fixes the depth of nested lines and the commas between elements. The whole number 120
    // appears as 120.0, since the field is floating point.
    EXPECT_NE(text.find(R"(    "hudPositions": [
      {
        "monitor": "DP-1@0,0",
        "x": 120.0,
        "bottom": -3.5
      },
      {
        "monitor": "screen@1920,0",
        "x": 0.1,
        "bottom": 1e20
      }
    ],
)"), std::string::npos) << text;
    // An absent host is written as null, not left out, and the nested application is flattened
    // back into the approval. No comma follows the last bracket because the list is the final
    // member of `emr`.
    EXPECT_NE(text.find(R"(    "approved": [
      {
        "account": "acct-1",
        "app": "accuro",
        "name": "Accuro EMR",
        "host": null,
        "browser": false
      },
      {
        "account": "acct-2",
        "app": "chrome",
        "name": "Oscar",
        "host": "oscar.example",
        "browser": true
      }
    ]
)"), std::string::npos) << text;
}

TEST(WriteSettingsText, ReadsBackAsTheSameRecord) {
    const Settings s = rich_settings();
    auto back = read_settings_text(settings_json_text(s));
    ASSERT_TRUE(back.has_value()) << back.error();
    // Doubles are compared exactly, so this holds only while the short form of a number such as
    // 0.1 reads back to the same bits.
    EXPECT_EQ(*back, s);
}

TEST(WriteSettingsText, StringsEscapeOnlyQuotesBackslashesAndControls) {
    Settings s = default_settings();
    // The zero is appended separately because building a string from a literal stops at the first
    // zero byte.
    s.hotkeys.open = std::string("q\" b\\ \b\t\n\f\r \x01\x1f \x7f / é 語 ") + '\0';
    const std::string text = settings_json_text(s);
    EXPECT_NE(text.find(R"("open": "q\" b\\ \b\t\n\f\r \u0001\u001f )" "\x7f" R"( / é 語 \u0000",)"),
              std::string::npos)
        << text;
    EXPECT_EQ(read_settings_text(text)->hotkeys.open, s.hotkeys.open);
}

TEST(WriteSettingsText, NonFiniteBarPlaceIsNullAndDoesNotReadBack) {
    Settings s = default_settings();
    s.dictation.hudPositions = {{"m", std::nan(""), 5}};
    const std::string text = settings_json_text(s);
    EXPECT_NE(text.find(R"("x": null,)"), std::string::npos);
    // JSON has no form for NaN, so the writer gives null, and the reader refuses null for a
    // required number. One such place makes the whole text unreadable for this reader.
    EXPECT_EQ(read_settings_text(text).error(), "invalid type: null, expected f64");
}

struct FloatCase {
    double value;
    const char* text;
};

// Exponent form begins at 1e16 upwards and below 1e-5 downwards: 1e15 is written as
// 1000000000000000.0 and 1e-5 as 0.00001, but 1e16 and 1e-6 keep the exponent. Plain whole numbers
// get ".0", and negative zero keeps its sign.
TEST(WriteSettingsText, FloatsInShortestFormKeepingPointZero) {
    const FloatCase cases[] = {
        {120, "120.0"}, {0, "0.0"}, {-0.0, "-0.0"}, {-3.25, "-3.25"}, {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"}, {0.001234, "0.001234"}, {1e-5, "0.00001"}, {1e-6, "1e-6"},
        {1.5e-7, "1.5e-7"}, {1e15, "1000000000000000.0"}, {1234567890123456.0, "1234567890123456.0"},
        {1e16, "1e16"}, {1.5e20, "1.5e20"}, {-2e300, "-2e300"}, {INFINITY, "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_settings_float(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace tavo
