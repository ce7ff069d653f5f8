// The settings page's commands: the merge that keeps what the page does not own, refusals that
// leave the file alone, the environment switch, and the state reply.
#include <gtest/gtest.h>

#include <string>

#include "command_test_support.h"
#include "pages/settings_merge.h"
#include "settings/apply.h"
#include "settings/settings_file.h"
#include "settings/settings_json.h"
#include "shell/version.h"

namespace tavo {
namespace {

using nlohmann::json;
using test::reply_of;

Settings stored_settings() {
    Settings s = default_settings();
    s.trayHintShown = true;
    s.dictation.language = "fra";
    s.dictation.kind = DictationKind::Clinical;
    s.dictation.lastTemplateId = "rad-1";
    s.dictation.lastClinicalTemplateId = "soap";
    s.dictation.hudPositions = {{"DP-1@0,0", 12.5, 40}};
    s.dictation.onboarded = true;
    s.dictation.bar = BarMode::Visit;
    s.dictation.visitTemplate = "follow-up";
    s.dictation.barMinimized = true;
    s.emr.approved = {{"acct-1", {"accuro", "Accuro", std::nullopt, false}}};
    return s;
}

TEST(SettingsMerge, KeepsTheStoredFieldsAndTakesThePagesOwn) {
    const Settings current = stored_settings();
    // What a settings page sends after a fresh start of its own: empty lists, first-run flags.
    Settings page = default_settings();
    page.version = 1;
    page.environment = Environment::Staging;
    page.hotkeys = {"Control+Alt+KeyO", "Control+Alt+KeyP"};
    page.sectionMode = true;
    page.stripSectionHeadings = false;
    page.noteTtlMinutes = 5;
    page.restoreDelayMs = 900;
    page.onboarded = true;
    page.dictation.hotkey = "RightAlt";
    page.dictation.mode = DictationMode::Toggle;
    page.dictation.hudHotkey = "Control+Alt+KeyJ";
    page.emr.enabled = true;
    page.emr.hotkey = "Control+Alt+KeyS";
    page.emr.emr = "oscar";

    Settings merged = merge_page_settings(current, page);

    Settings expected = current;
    expected.version = 1;
    expected.environment = Environment::Staging;
    expected.hotkeys = page.hotkeys;
    expected.sectionMode = true;
    expected.stripSectionHeadings = false;
    expected.noteTtlMinutes = 5;
    expected.restoreDelayMs = 900;
    expected.onboarded = true;
    expected.dictation.hotkey = "RightAlt";
    expected.dictation.mode = DictationMode::Toggle;
    expected.dictation.hudHotkey = "Control+Alt+KeyJ";
    expected.emr.enabled = true;
    expected.emr.hotkey = "Control+Alt+KeyS";
    expected.emr.emr = "oscar";
    EXPECT_EQ(merged, expected);
    EXPECT_TRUE(merged.trayHintShown);
    EXPECT_EQ(merged.emr.approved.size(), 1u);
    EXPECT_EQ(merged.dictation.hudPositions.size(), 1u);
}

struct SaveFixture : test::CommandFixture {
    const std::string file_before = "{\"version\": 1}";
    void SetUp() override {
        test::CommandFixture::SetUp();
        start(stored_settings());
        std::ofstream(settings_file) << file_before;
    }
};

TEST_F(SaveFixture, AnUnknownEnumValueIsTheReadersErrorAndTheFileStays) {
    json page = settings_to_json(default_settings());
    page["dictation"]["mode"] = "Hold";
    EXPECT_EQ(reply_of(call("settings", "save_settings", {{"settings", page}})),
              "error: invalid args `settings` for command `save_settings`: unknown variant `Hold`, expected `hold` or "
              "`toggle`");
    EXPECT_EQ(test::file_bytes(settings_file), file_before);
    EXPECT_EQ(shared().settings.get(), stored_settings());
}

TEST_F(SaveFixture, ARefusedApplyAnswersItsTextAndNoStateReply) {
    // A settings path under a plain file cannot be written, whatever the apply step does first.
    const auto blocked = root / "blocked";
    std::ofstream(blocked) << "x";
    fakes::FakeFramework other_fw{root};
    App other{&other_fw, &desk};
    other_fw.states().manage(std::make_unique<AppState>(blocked / "settings.json", stored_settings()));
    Settings page = default_settings();
    page.sectionMode = true;
    const auto expected = apply_settings(other, merge_page_settings(stored_settings(), page));
    ASSERT_FALSE(expected.has_value());

    auto reply = dispatch_app_command(other, "settings", "tavo-page://local", "save_settings",
                                      {{"settings", settings_to_json(page)}});
    EXPECT_EQ(reply_of(reply), "error: " + expected.error());
    EXPECT_EQ(state<AppState>(other).settings.get(), stored_settings());
    EXPECT_FALSE(std::filesystem::exists(blocked / "settings.json"));
}

TEST_F(SaveFixture, SetEnvironment) {
    // The same environment only sends the main window home again.
    EXPECT_EQ(reply_of(call("settings", "set_environment", {{"environment", "production"}})), "null");
    EXPECT_EQ(test::file_bytes(settings_file), file_before);
    // Another one goes through the apply step, whose refusal is the reply.
    Settings switched = stored_settings();
    switched.environment = Environment::Staging;
    auto applied_directly = apply_settings(app, switched);
    auto reply = call("settings", "set_environment", {{"environment", "staging"}});
    if (applied_directly) {
        EXPECT_EQ(reply_of(reply), "null");
        EXPECT_EQ(shared().settings.get().environment, Environment::Staging);
    } else {
        EXPECT_EQ(reply_of(reply), "error: " + applied_directly.error());
        EXPECT_EQ(shared().settings.get(), stored_settings());
    }
}

// --- get_state -----------------------------------------------------------------------------

using StateReplyTest = test::CommandFixture;

TEST_F(StateReplyTest, EveryKeyInOrder) {
    Settings settings = default_settings();
    settings.hotkeys.open = "Super+Shift+KeyT";
    start(settings);
    auto reply = call("settings", "get_state");
    ASSERT_TRUE(reply.has_value());
    std::vector<std::string> keys;
    for (auto it = reply->begin(); it != reply->end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"settings", "version", "platform", "accessibility", "hasNote",
                                              "openLabel", "pasteLabel", "configPath"}));
    EXPECT_EQ((*reply)["settings"].dump(), settings_to_json(settings).dump());
    EXPECT_EQ((*reply)["platform"], "linux");
    EXPECT_EQ((*reply)["accessibility"], true);
    EXPECT_EQ((*reply)["hasNote"], false);
    EXPECT_EQ((*reply)["openLabel"], "Win+Shift+T");
    EXPECT_EQ((*reply)["pasteLabel"], "Ctrl+Alt+V");
    EXPECT_EQ((*reply)["configPath"], settings_file.string());
    EXPECT_EQ((*reply)["version"], std::string(app_version()));
}

TEST_F(StateReplyTest, HasNoteIgnoresTheNotesAge) {
    start();
    {
        auto slot = shared().received_note.lock();
        slot->text = "old note";
        slot->touched_at = std::chrono::steady_clock::now() - std::chrono::hours(48);
    }
    EXPECT_EQ((*call("settings", "get_state"))["hasNote"], true);
}

TEST_F(StateReplyTest, ConfigPathThatIsNotUtf8ShowsReplacementCharacters) {
    settings_file = root / std::string("conf\xFF\xFEig") / "settings.json";
    start();
    auto reply = call("settings", "get_state");
    ASSERT_TRUE(reply.has_value());
    const std::string path = (*reply)["configPath"];
    EXPECT_NE(path.find("conf\xEF\xBF\xBD"), std::string::npos) << path;
    EXPECT_FALSE(test::reply_of(reply).empty());
}

}  // namespace
}  // namespace tavo
