#include "settings/hotkey_label.h"

#include <gtest/gtest.h>

namespace tavo {
namespace {

TEST(HotkeyLabel, MapsEachPart) {
    const std::pair<const char*, const char*> cases[] = {
        {"Control+Alt+R", "Ctrl+Alt+R"},
        {"Control+Alt+KeyR", "Ctrl+Alt+R"},
        {"Control+Alt+r", "Ctrl+Alt+R"},
        {"Shift+Digit5", "Shift+5"},
        {"Control+Alt+Space", "Ctrl+Alt+SPACE"},
        {"Control++R", "Ctrl+R"},
        {"", ""},
        {"option+cmd+KeyKeyA", "Alt+Win+A"},
        {"CommandOrControl+Shift+F5", "Ctrl+Shift+F5"},
        {"CMDORCTRL+super+Meta+command", "Ctrl+Win+Win+Win"},
        {" ctrl \u3000+ alt + keyq ", "Ctrl+Alt+KEYQ"},  // "Key" is removed in its exact case only
        {"Alt+DigitKey1", "Alt+KEY1"},                    // "Key" before "Digit", not after
        {"Key+R", "+R"},                                  // a part may map to nothing
        {"Alt+straße", "Alt+STRASSE"},                    // full upper-casing
        {"RightControl", "RIGHTCONTROL"},
        {"+ + ", ""},
    };
    for (const auto& [text, label] : cases) EXPECT_EQ(hotkey_label(text), label) << text;
}

}  // namespace
}  // namespace tavo
