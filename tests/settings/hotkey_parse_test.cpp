#include "settings/hotkey_parse.h"

#include <gtest/gtest.h>

#include "dictation/ptt_key.h"
#include "settings/hotkey_label.h"

namespace tavo {
namespace {

using platform::KeyCombination;
using platform::ShortcutKey;
namespace mod = platform::shortcut_modifier;

KeyCombination combo(std::uint32_t modifiers, ShortcutKey key) { return {modifiers, static_cast<std::uint32_t>(key)}; }

TEST(HotkeyParse, ReadsTheTextsTheSettingsHold) {
    struct Case {
        const char* text;
        KeyCombination parsed;
        const char* label;  // what menus show for the same text
    };
    const Case cases[] = {
        {"Control+Alt+R", combo(mod::control | mod::alt, ShortcutKey::R), "Ctrl+Alt+R"},
        {"Control+Alt+KeyR", combo(mod::control | mod::alt, ShortcutKey::R), "Ctrl+Alt+R"},
        {" alt + ctrl + r ", combo(mod::control | mod::alt, ShortcutKey::R), "Alt+Ctrl+R"},
        {"CommandOrControl+Shift+V", combo(mod::control | mod::shift, ShortcutKey::V), "Ctrl+Shift+V"},
        {"Control+Alt+Shift+Super+Digit5", combo(mod::control | mod::alt | mod::shift | mod::super, ShortcutKey::Digit5),
         "Ctrl+Alt+Shift+Win+5"},
        {"Super+5", combo(mod::super, ShortcutKey::Digit5), "Win+5"},
        {"option+cmd+KeyKeyA", combo(mod::alt | mod::super, ShortcutKey::A), "Alt+Win+A"},
        {"Meta+F13", combo(mod::super, ShortcutKey::F13), "Win+F13"},
        {"Shift+F24", combo(mod::shift, ShortcutKey::F24), "Shift+F24"},
        {"F1", combo(0, ShortcutKey::F1), "F1"},
        {"Control+Alt+Space", combo(mod::control | mod::alt, ShortcutKey::Space), "Ctrl+Alt+SPACE"},
        {"Control++R", combo(mod::control, ShortcutKey::R), "Ctrl+R"},
        {"Ctrl+Alt+ArrowUp", combo(mod::control | mod::alt, ShortcutKey::ArrowUp), "Ctrl+Alt+ARROWUP"},
        {"Control+Numpad7", combo(mod::control, ShortcutKey::Numpad7), "Ctrl+NUMPAD7"},
        {"Control+Alt+f", combo(mod::control | mod::alt, ShortcutKey::F), "Ctrl+Alt+F"},
    };
    for (const Case& c : cases) {
        auto parsed = parse_hotkey(c.text);
        ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
        EXPECT_EQ(*parsed, c.parsed) << c.text;
        EXPECT_EQ(hotkey_label(c.text), c.label) << c.text;
    }
}

TEST(HotkeyParse, RefusesTextsThatNameNoSingleKey) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "the hotkey is empty"},
        {" + + ", "the hotkey is empty"},
        {"Control+Alt", "no key besides the modifiers"},
        {"Control+Alt+Q!", "unknown key \"Q!\""},
        {"Control+F25", "unknown key \"F25\""},
        {"Control+F0", "unknown key \"F0\""},
        {"Control+F05", "unknown key \"F05\""},
        {"Win+R", "unknown key \"Win\""},
        {"Control+A+B", "more than one key: \"A\" and \"B\""},
        {"RightControl", "unknown key \"RightControl\""},
    };
    for (const auto& [text, error] : cases) {
        auto parsed = parse_hotkey(text);
        ASSERT_FALSE(parsed) << text;
        EXPECT_EQ(parsed.error(), error) << text;
    }
}

TEST(HotkeyTokens, CompareTextsForTheBoxCheck) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"Alt+Control+R", "ctrl + alt + KeyR", true},
        {"Shift+Alt+1", "alt+SHIFT+Digit1", true},
        {"option+cmd+KeyKeyA", "Alt+Super+a", true},
        {"CommandOrControl+R", "Control+R", false},  // unlike parsing, the tokens keep them apart
        {"Control+R", "Control+R+R", false},        // duplicates stay
        {"Control+Alt+H", "Control+Alt+Shift+H", false},
    };
    for (const Case& c : cases) EXPECT_EQ(hotkey_tokens(c.a) == hotkey_tokens(c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(hotkey_tokens(" Shift + Alt + Digit1 "), (std::vector<std::string>{"1", "alt", "shift"}));
    EXPECT_TRUE(hotkey_tokens(" + ").empty());
    // The parsed forms of the same pair are equal, which is what register_hotkeys compares.
    EXPECT_EQ(*parse_hotkey("CommandOrControl+R"), *parse_hotkey("Control+R"));
}

TEST(BoxHotkeyConflict, KeepsTheBoxKeyApartFromTheOthers) {
    struct Case {
        const char* name;
        const char* box;
        const char* dictation;
        bool emr_enabled;
        std::optional<std::string> conflict;
    };
    const Case cases[] = {
        {"defaults", "Control+Alt+H", "RightControl", false, std::nullopt},
        {"empty box", "", "RightControl", false, std::nullopt},
        {"blank box", " + ", "RightControl", false, std::nullopt},
        {"open", "alt+ctrl+KeyR", "RightControl", false,
         "The dictation box key is already used for Open TAVO. Pick another one."},
        {"paste", "Control+Alt+V", "RightControl", false,
         "The dictation box key is already used for Paste latest note. Pick another one."},
        {"dictation hotkey", "Control+Alt+D", "Alt+Control+D", false,
         "The dictation box key is already used for Dictation. Pick another one."},
        {"Send to EMR while off", "Control+Alt+E", "RightControl", false, std::nullopt},
        {"Send to EMR while on", "Control+Alt+E", "RightControl", true,
         "The dictation box key is already used for Send to EMR. Pick another one."},
        {"hook key text", "RightControl", "RightControl", false,
         "The dictation box key is already used for Dictation. Pick another one."},
        {"Control is not CommandOrControl", "CommandOrControl+Alt+R", "RightControl", false, std::nullopt},
    };
    for (const Case& c : cases) {
        Settings settings;
        settings.dictation.hudHotkey = c.box;
        settings.dictation.hotkey = c.dictation;
        settings.emr.enabled = c.emr_enabled;
        EXPECT_EQ(box_hotkey_conflict(settings), c.conflict) << c.name;
    }
}

TEST(ParsePttKey, NamesTheFourHookKeys) {
    const std::pair<const char*, PttKey> cases[] = {
        {"RightControl", HookKey::RightCtrl},
        {"right control", HookKey::RightCtrl},
        {"Right-Ctrl", HookKey::RightCtrl},
        {"CONTROL_RIGHT", HookKey::RightCtrl},
        {"RightAlt", HookKey::RightAlt},
        {"altright", HookKey::RightAlt},
        {"Right Option", HookKey::RightAlt},
        {"option-right", HookKey::RightAlt},
        {"RightCmd", HookKey::RightWin},
        {"rightcommand", HookKey::RightWin},
        {"Right Super", HookKey::RightWin},
        {"MetaRight", HookKey::RightWin},
        {"RightShift", HookKey::RightShift},
        {"shift_right", HookKey::RightShift},
        {"Control+Alt+Space", std::string("Control+Alt+Space")},
        {"  Control+Alt+D ", std::string("Control+Alt+D")},
        {"LeftControl", std::string("LeftControl")},
        {"rightwin", std::string("rightwin")},  // not among the names
    };
    for (const auto& [text, key] : cases) EXPECT_EQ(parse_ptt_key(text), key) << text;
}

}  // namespace
}  // namespace tavo
