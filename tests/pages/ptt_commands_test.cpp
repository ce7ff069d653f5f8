// The dictation state reply and the dictation key's reading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_test_support.h"
#include "dictation/ptt_key.h"
#include "settings/key_hook_state.h"

namespace tavo {
namespace {

using test::reply_of;

TEST(PttKey, HookKeysByAnySpellingOtherwiseAHotkey) {
    struct Row {
        const char* text;
        std::string label;
        bool hook;
    };
    const std::vector<Row> rows{
        {"RightControl", "Right Ctrl", true},  {"right ctrl", "Right Ctrl", true}, {"Control-Right", "Right Ctrl", true},
        {"RIGHT_ALT", "Right Alt", true},      {"OptionRight", "Right Alt", true}, {"MetaRight", "Right Win", true},
        {"right command", "Right Win", true},  {"ShiftRight", "Right Shift", true},
        {"Control+Alt+Space", "Ctrl+Alt+SPACE", false}, {"  Control+KeyD ", "Ctrl+D", false},
        {"LeftControl", "LEFTCONTROL", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        PttKey key = parse_ptt_key(row.text);
        EXPECT_EQ(is_hook_key(key), row.hook);
        EXPECT_EQ(ptt_key_label(key), row.label);
    }
}

using PttReply = test::CommandFixture;

TEST_F(PttReply, DefaultsInKeyOrder) {
    start();
    auto reply = call("ptt-hud", "get_ptt_state");
    ASSERT_TRUE(reply.has_value());
    std::vector<std::string> keys;
    for (auto it = reply->begin(); it != reply->end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"account", "hud", "keyLabel", "hotkey", "boxKeyLabel", "mode",
                                              "currentTemplate", "accessibility", "inputMonitoring", "keyWatch",
                                              "keyIsModifier", "keyNeeds", "mic", "platform", "language"}));
    const auto& r = *reply;
    EXPECT_EQ(r["account"].dump(),
              R"({"known":false,"signedIn":false,"enabled":false,"templates":[],"language":null,"id":null})");
    EXPECT_EQ(r["keyLabel"], "Right Ctrl");
    EXPECT_EQ(r["hotkey"], "RightControl");
    EXPECT_EQ(r["boxKeyLabel"], "Ctrl+Alt+H");
    EXPECT_EQ(r["mode"], "hold");
    EXPECT_EQ(r["currentTemplate"], nullptr);  // radiology, none chosen yet
    EXPECT_EQ(r["accessibility"], true);
    EXPECT_EQ(r["inputMonitoring"], true);
    EXPECT_EQ(r["keyWatch"], false);
    EXPECT_EQ(r["keyIsModifier"], true);
    EXPECT_EQ(r["keyNeeds"], nullptr);
    EXPECT_EQ(r["mic"], nullptr);
    EXPECT_EQ(r["platform"], "linux");
    EXPECT_EQ(r["language"], "account");
    std::vector<std::string> hud_keys;
    for (auto it = r["hud"].begin(); it != r["hud"].end(); ++it) hud_keys.push_back(it.key());
    EXPECT_EQ(hud_keys.front(), "maintenance");
    EXPECT_EQ(hud_keys.back(), "diff");
    EXPECT_EQ(hud_keys.size(), 28u);
    EXPECT_EQ(r["hud"]["visit"].size(), 19u);
}

TEST_F(PttReply, FollowsSettingsAccountAndWatchState) {
    Settings settings = default_settings();
    settings.dictation.hotkey = "Control+Shift+KeyD";
    settings.dictation.mode = DictationMode::Toggle;
    settings.dictation.kind = DictationKind::Clinical;
    settings.dictation.lastTemplateId = "rad-7";
    settings.dictation.language = "fra";
    start(settings);
    auto& ptt = state<PttState>(app);
    ptt.account.set(AccountInfo{{{"soap", "SOAP", DictationKind::Clinical}}, "fra", "acct-1", true, true, true});
    ptt.mic_check_result.set("microphone");
    ptt.ptt_shortcut.set(GlobalShortcut{4, 40, 2});

    auto reply = call("dictation-guide", "get_ptt_state");
    ASSERT_TRUE(reply.has_value());
    const auto& r = *reply;
    EXPECT_EQ(r["account"].dump(),
              R"({"known":true,"signedIn":true,"enabled":true,"templates":[{"id":"soap","name":"SOAP","kind":"clinical"}],)"
              R"("language":"fra","id":"acct-1"})");
    EXPECT_EQ(r["keyLabel"], "Ctrl+Shift+D");
    EXPECT_EQ(r["keyIsModifier"], false);
    EXPECT_EQ(r["keyWatch"], true);
    EXPECT_EQ(r["mode"], "toggle");
    // Clinical reads the clinical template only, even when it is empty.
    EXPECT_EQ(r["currentTemplate"], nullptr);
    EXPECT_EQ(r["mic"], "microphone");
    EXPECT_EQ(r["language"], "fra");

    ptt.ptt_shortcut.set(std::nullopt);
    hook_running().store(true);
    EXPECT_EQ((*call("settings", "get_ptt_state"))["keyWatch"], true);
    hook_running().store(false);
    EXPECT_EQ((*call("settings", "get_ptt_state"))["keyWatch"], false);
}

}  // namespace
}  // namespace tavo
