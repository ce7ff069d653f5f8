#include "settings/settings_normalize.h"

#include <functional>

#include <gtest/gtest.h>

namespace tavo {
namespace {

struct NormalizeCase {
    const char* name;
    std::function<void(Settings&)> given;
    std::function<void(Settings&)> expected;  // applied to the given record: the only changes
};

void PrintTo(const NormalizeCase& c, std::ostream* os) { *os << c.name; }

const std::vector<NormalizeCase> normalize_cases = {
    {"TtlZeroBecomesOne", [](Settings& s) { s.noteTtlMinutes = 0; }, [](Settings& s) { s.noteTtlMinutes = 1; }},
    {"TtlAboveMaximum", [](Settings& s) { s.noteTtlMinutes = 241; }, [](Settings& s) { s.noteTtlMinutes = 240; }},
    {"TtlAtMaximumStays", [](Settings& s) { s.noteTtlMinutes = 240; }, [](Settings&) {}},
    {"DelayZero", [](Settings& s) { s.restoreDelayMs = 0; }, [](Settings& s) { s.restoreDelayMs = 150; }},
    {"DelayAtMinimumStays", [](Settings& s) { s.restoreDelayMs = 150; }, [](Settings&) {}},
    {"DelayAboveMaximum", [](Settings& s) { s.restoreDelayMs = 9999; }, [](Settings& s) { s.restoreDelayMs = 5000; }},
    {"BlankDictationHotkey", [](Settings& s) { s.dictation.hotkey = "   "; },
     [](Settings& s) { s.dictation.hotkey = "RightControl"; }},
    {"UnicodeBlankDictationHotkey", [](Settings& s) { s.dictation.hotkey = "\u3000\u00a0\t"; },
     [](Settings& s) { s.dictation.hotkey = "RightControl"; }},
    {"PaddedDictationHotkeyStaysUntrimmed", [](Settings& s) { s.dictation.hotkey = " Control+Alt+D "; },
     [](Settings&) {}},
    {"BlankBoxHotkey", [](Settings& s) { s.dictation.hudHotkey = ""; },
     [](Settings& s) { s.dictation.hudHotkey = "Control+Alt+H"; }},
    {"KnownLanguageStays", [](Settings& s) { s.dictation.language = "eng"; }, [](Settings&) {}},
    {"LanguageInCapitals", [](Settings& s) { s.dictation.language = "ENG"; },
     [](Settings& s) { s.dictation.language = "account"; }},
    {"LanguagePadded", [](Settings& s) { s.dictation.language = " eng"; },
     [](Settings& s) { s.dictation.language = "account"; }},
    {"UnknownLanguage", [](Settings& s) { s.dictation.language = "deu"; },
     [](Settings& s) { s.dictation.language = "account"; }},
    {"EmptyLanguage", [](Settings& s) { s.dictation.language = ""; },
     [](Settings& s) { s.dictation.language = "account"; }},
    {"BlankEmrHotkey", [](Settings& s) { s.emr.hotkey = " "; }, [](Settings& s) { s.emr.hotkey = "Control+Alt+E"; }},
    {"KnownEmrStays", [](Settings& s) { s.emr.emr = "oscar"; }, [](Settings&) {}},
    {"EmrWithCapital", [](Settings& s) { s.emr.emr = "Oscar"; }, [](Settings& s) { s.emr.emr = "other"; }},
    {"EmrNotInList", [](Settings& s) { s.emr.emr = "epic"; }, [](Settings& s) { s.emr.emr = "other"; }},
    {"EmptyOpenAndPasteHotkeysStay",
     [](Settings& s) {
         s.hotkeys.open = "";
         s.hotkeys.paste = "  ";
     },
     [](Settings&) {}},
    {"ListsAndOptionalsPass",
     [](Settings& s) {
         s.version = 0;
         s.dictation.hudPositions = {{"", -1e9, 1e9}, {"", 0, 0}};
         s.emr.approved = {{"", {"", "", "", true}}};
         s.dictation.lastTemplateId = "";
     },
     [](Settings&) {}},
};

class NormalizeSettings : public testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeSettings, ChangesOnlyWhatTheRuleSays) {
    Settings given = default_settings();
    GetParam().given(given);
    Settings expected = given;
    GetParam().expected(expected);
    const Settings once = normalize_settings(given);
    EXPECT_EQ(once, expected);
    EXPECT_EQ(normalize_settings(once), once);
}

INSTANTIATE_TEST_SUITE_P(Cases, NormalizeSettings, testing::ValuesIn(normalize_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavo
