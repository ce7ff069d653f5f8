#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fakes/fake_app.h"
#include "settings/apply.h"
#include "settings/hotkey_parse.h"
#include "settings/hotkeys.h"
#include "shell/tray.h"

namespace {

using nlohmann::json;
using Shortcuts = fakes::FakeGlobalShortcuts;

platform::KeyCombination keys(const char* text) { return tavo::parse_hotkey(text).value(); }

// Whether the program holds the combination of `text` now.
bool holds(const Shortcuts& shortcuts, const char* text) {
    const auto wanted = keys(text);
    return std::ranges::any_of(shortcuts.grabs, [&](const auto& grab) { return grab.second.keys == wanted; });
}

struct Apply : ::testing::Test {
    fakes::FakeApp fake;
    tavo::App& app = fake.app;

    void SetUp() override {
        fake.add_window("main");
        // As at start-up: the stored hotkeys are registered and the tray exists.
        tavo::Settings stored = fake.settings();
        ASSERT_TRUE(tavo::register_hotkeys(app, stored.hotkeys, stored.emr));
        ASSERT_TRUE(tavo::build_tray_icon(app));
        fake.forget_lines();
    }

    // The current settings with `change` made, through the apply step.
    std::expected<void, std::string> apply(const std::function<void(tavo::Settings&)>& change) {
        tavo::Settings settings = fake.settings();
        change(settings);
        return tavo::apply_settings(app, settings);
    }
    json file() {
        auto text = fake.settings_file();
        return text ? json::parse(*text) : json();
    }
    int tray_shows() { return fake.fw.system_tray.icon("tavo")->shows; }
    int settings_events() {
        auto events = fake.events_to("emr-review");
        return static_cast<int>(std::ranges::count(events, std::string("tavo-settings null")));
    }
};

TEST_F(Apply, ATakenHotkeyJustChosenIsRefusedAndTheOldOnesComeBack) {
    fake.fw.shortcuts.taken = {keys("Control+Alt+E")};

    auto applied = apply([](tavo::Settings& s) { s.emr.enabled = true; });

    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error(), "Could not use Ctrl+Alt+E: another app already uses it.");
    EXPECT_FALSE(fake.settings().emr.enabled);
    EXPECT_FALSE(fake.settings_file());
    EXPECT_TRUE(holds(fake.fw.shortcuts, "Control+Alt+R"));
    EXPECT_TRUE(holds(fake.fw.shortcuts, "Control+Alt+V"));
    EXPECT_EQ(settings_events(), 0);
    EXPECT_EQ(fake.lines_starting("settings: Could not use"),
              std::vector<std::string>{"settings: Could not use Ctrl+Alt+E: another app already uses it."});
}

TEST_F(Apply, ATakenHotkeyNamesAnotherRunningCopy) {
    fake.fw.shortcuts.taken = {keys("Control+Alt+E")};
    fake.desk.process_ids.pids = {fake.desk.procs.own_pid, 777};
    fake.desk.procs.image_paths[777] = "/home/u/.local/share/app.tavo.desktop.staging/versions/0.2.1/tavo-desktop";

    auto applied = apply([](tavo::Settings& s) { s.emr.enabled = true; });

    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error(), "Could not use Ctrl+Alt+E: TAVO Desktop Staging is also running and probably has it.");
}

TEST_F(Apply, ARefusalTheOldSettingsHadDoesNotStopAnotherChange) {
    // Another program took the open hotkey before the change.
    fake.fw.shortcuts.taken = {keys("Control+Alt+R")};

    ASSERT_TRUE(apply([](tavo::Settings& s) { s.hotkeys.paste = "Control+Shift+P"; }));

    EXPECT_EQ(fake.settings().hotkeys.paste, "Control+Shift+P");
    EXPECT_EQ(file()["hotkeys"]["paste"], "Control+Shift+P");
    EXPECT_TRUE(holds(fake.fw.shortcuts, "Control+Shift+P"));
    EXPECT_FALSE(holds(fake.fw.shortcuts, "Control+Alt+V"));
    // The hotkey labels changed, so the menu is built anew on the same icon.
    EXPECT_EQ(tray_shows(), 2);
    EXPECT_EQ(fake.fw.system_tray.entry("tavo", "paste")->label, "Paste latest note\tCtrl+Shift+P");
    EXPECT_EQ(settings_events(), 1);
}

struct RefusalCase {
    const char* name;
    std::function<void(tavo::Settings&)> before;  // what the stored settings already hold
    std::function<void(tavo::Settings&)> change;
    std::optional<std::string> error;  // none: the change goes through
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

const RefusalCase refusal_cases[] = {
    {"NewBoxClashIsRefused", [](tavo::Settings&) {},
     [](tavo::Settings& s) { s.dictation.hudHotkey = "Alt+Control+KeyR"; },
     "The dictation box key is already used for Open TAVO. Pick another one."},
    {"OldBoxClashDoesNotStopAChange", [](tavo::Settings& s) { s.dictation.hudHotkey = "Control+Alt+V"; },
     [](tavo::Settings& s) { s.sectionMode = true; }, std::nullopt},
    {"UnreadableOpenHotkey", [](tavo::Settings&) {}, [](tavo::Settings& s) { s.hotkeys.open = "Control+Alt+"; },
     "Open hotkey \"Control+Alt+\": " + tavo::parse_hotkey("Control+Alt+").error()},
    {"EqualMainHotkeys", [](tavo::Settings&) {}, [](tavo::Settings& s) { s.hotkeys.paste = "ctrl+alt+r"; },
     "The two hotkeys must be different."},
    {"SendToEmrEqualToPaste", [](tavo::Settings&) {},
     [](tavo::Settings& s) {
         s.emr.enabled = true;
         s.emr.hotkey = "Control+Alt+V";
     },
     "The Send to EMR hotkey must differ from the others."},
};

struct ApplyRefusal : Apply, ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ApplyRefusal, RefusedChangesLeaveEverythingAsItWas) {
    {
        auto stored = fake.shared().settings.lock();
        GetParam().before(*stored);
    }
    const tavo::Settings before = fake.settings();

    auto applied = apply(GetParam().change);

    if (!GetParam().error) {
        EXPECT_TRUE(applied);
        EXPECT_TRUE(fake.settings_file());
        return;
    }
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error(), *GetParam().error);
    EXPECT_EQ(fake.settings(), before);
    EXPECT_FALSE(fake.settings_file());
    EXPECT_TRUE(holds(fake.fw.shortcuts, "Control+Alt+R"));
    EXPECT_TRUE(holds(fake.fw.shortcuts, "Control+Alt+V"));
    EXPECT_EQ(settings_events(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ApplyRefusal, ::testing::ValuesIn(refusal_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Apply, SectionModeRegistersNothingResetsTheCursorAndMovesTheMark) {
    fake.shared().received_note.lock()->section_cursor = 2;
    const int unregisters = fake.fw.shortcuts.unregister_all_calls;

    ASSERT_TRUE(apply([](tavo::Settings& s) { s.sectionMode = true; }));

    EXPECT_EQ(fake.shared().received_note.lock()->section_cursor, 0u);
    EXPECT_EQ(fake.fw.shortcuts.unregister_all_calls, unregisters);
    EXPECT_EQ(file()["sectionMode"], true);
    EXPECT_TRUE(fake.fw.system_tray.entry("tavo", "section-mode")->checked);
    EXPECT_EQ(tray_shows(), 1);
    EXPECT_EQ(fake.fw.system_tray.menu_sets(), 0);
    EXPECT_EQ(settings_events(), 1);
}

TEST_F(Apply, EnvironmentMovesTheMainWindowAndTheMarks) {
    ASSERT_TRUE(apply([](tavo::Settings& s) { s.environment = tavo::Environment::Staging; }));

    auto log = fake.fw.ops.log();
    EXPECT_TRUE(std::ranges::any_of(log, [](const std::string& l) {
        return l.starts_with("navigate main ") && l.find("app.tavo.test") != std::string::npos;
    }));
    EXPECT_TRUE(fake.fw.system_tray.entry("tavo", "env-staging")->checked);
    EXPECT_FALSE(fake.fw.system_tray.entry("tavo", "env-production")->checked);
    EXPECT_EQ(file()["environment"], "staging");
}

TEST_F(Apply, SameEnvironmentAgainIsWrittenButTheWindowStays) {
    ASSERT_TRUE(apply([](tavo::Settings&) {}));
    EXPECT_TRUE(fake.settings_file());
    EXPECT_TRUE(std::ranges::none_of(fake.fw.ops.log(), [](const std::string& l) { return l.starts_with("navigate"); }));
}

TEST_F(Apply, DictationFieldsReachTheKeySessionTheBarAndTheMenu) {
    ASSERT_TRUE(apply([](tavo::Settings& s) {
        s.dictation.language = "fra";
        s.dictation.mode = tavo::DictationMode::Toggle;
        s.dictation.kind = tavo::DictationKind::Clinical;
    }));

    EXPECT_TRUE(fake.ptt().key_session.lock()->toggle);
    EXPECT_EQ(fake.ptt().hud.lock()->kind, "clinical");
    auto bar = fake.events_to("ptt-hud");
    EXPECT_TRUE(std::ranges::any_of(bar, [](const std::string& e) {
        return e.starts_with("ptt-hud ") && json::parse(e.substr(8))["kind"] == "clinical";
    }));
    // A rebuilt menu on the same icon, not a new icon.
    EXPECT_EQ(fake.fw.system_tray.menu_sets(), 1);
    EXPECT_EQ(tray_shows(), 1);
}

TEST_F(Apply, ValuesAreStoredInNormalForm) {
    ASSERT_TRUE(apply([](tavo::Settings& s) {
        s.noteTtlMinutes = 100000;
        s.dictation.language = "klingon";
    }));
    EXPECT_EQ(fake.settings().noteTtlMinutes, 240u);
    EXPECT_EQ(file()["noteTtlMinutes"], 240);
    EXPECT_NE(fake.settings().dictation.language, "klingon");
}

TEST_F(Apply, AFailedWriteKeepsTheStoredSettingsAndTheirHotkeys) {
    // A folder where the temporary file must go: the write fails even for root.
    std::filesystem::create_directory(fake.folder() / "settings.json.tmp");
    const tavo::Settings before = fake.settings();

    auto applied = apply([](tavo::Settings& s) {
        s.hotkeys.open = "Control+Alt+O";
        s.sectionMode = true;
    });

    ASSERT_FALSE(applied);
    EXPECT_TRUE(applied.error().starts_with("Could not save settings: ")) << applied.error();
    EXPECT_GT(applied.error().size(), std::string("Could not save settings: ").size());
    EXPECT_EQ(fake.settings(), before);
    EXPECT_FALSE(fake.settings_file());
    // The hotkeys are the stored ones again, not the ones of the change.
    EXPECT_TRUE(holds(fake.fw.shortcuts, "Control+Alt+R"));
    EXPECT_FALSE(holds(fake.fw.shortcuts, "Control+Alt+O"));
    EXPECT_FALSE(fake.fw.system_tray.entry("tavo", "section-mode")->checked);
    EXPECT_EQ(settings_events(), 0);
}

}  // namespace
