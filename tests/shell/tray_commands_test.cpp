#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "dictation/bar_actions.h"
#include "fakes/fake_app.h"
#include "settings/hotkeys.h"
#include "shell/tray.h"
#include "shell/tray_commands.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

struct TrayCommands : ::testing::Test {
    fakes::FakeApp fake;
    tavo::App& app = fake.app;

    void SetUp() override {
        fake.add_window("main");
        tavo::Settings stored = fake.settings();
        ASSERT_TRUE(tavo::register_hotkeys(app, stored.hotkeys, stored.emr));
        ASSERT_TRUE(tavo::build_tray_icon(app));
        fake.forget_lines();
    }

    void choose(const std::string& id) { ASSERT_TRUE(fake.fw.system_tray.choose(id)); }
    bool mark(const char* id) { return fake.fw.system_tray.entry("tavo", id)->checked; }
    json file() { return json::parse(fake.settings_file().value()); }
    int count(const std::vector<std::string>& lines, const std::string& line) {
        return static_cast<int>(std::ranges::count(lines, line));
    }
    void store_note(const char* text) {
        auto note = fake.shared().received_note.lock();
        tavo::store_received_note(*note, text, std::nullopt, false, std::nullopt);
        note->section_cursor = 1;
    }
    void sign_in(const char* account) {
        auto info = fake.ptt().account.lock();
        info->known = info->signed_in = true;
        info->account_id = account;
    }
};

struct WindowCase {
    const char* name;
    const char* item;
    std::vector<std::string> ops;  // what the window operations must include, in order
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

const WindowCase window_cases[] = {
    {"OpenBringsTheMainWindowToTheFront", "open", {"unminimize main", "show main", "focus main"}},
    {"NewVisitSendsItHomeToANewVisitFirst",
     "new-visit",
     {"navigate main ", "unminimize main", "show main", "focus main"}},
    {"GuideComesToTheFrontWhenItExists",
     "ptt-guide",
     {"unminimize dictation-guide", "show dictation-guide", "focus dictation-guide"}},
};

struct TrayWindowCommand : TrayCommands, ::testing::WithParamInterface<WindowCase> {};

TEST_P(TrayWindowCommand, ReachesTheWindow) {
    fake.add_window("dictation-guide");
    choose(GetParam().item);

    std::vector<std::string> log = fake.fw.ops.log();
    auto at = log.begin();
    for (const std::string& wanted : GetParam().ops) {
        at = std::ranges::find_if(at, log.end(), [&](const std::string& op) { return op.starts_with(wanted); });
        ASSERT_NE(at, log.end()) << "missing, or out of order: " << wanted;
        ++at;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TrayWindowCommand, ::testing::ValuesIn(window_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrayCommands, NewVisitGoesThroughTheStatusPageToTheNewVisitAddress) {
    choose("new-visit");
    auto log = fake.fw.ops.log();
    auto nav = std::ranges::find_if(log, [](const std::string& op) { return op.starts_with("navigate main "); });
    ASSERT_NE(nav, log.end());
    EXPECT_NE(nav->find("openNewVisit"), std::string::npos) << *nav;
}

TEST_F(TrayCommands, SectionModeTwiceTurnsItOnAndOffWithTheMark) {
    choose("section-mode");
    EXPECT_TRUE(fake.settings().sectionMode);
    EXPECT_EQ(file()["sectionMode"], true);
    EXPECT_TRUE(mark("section-mode"));

    choose("section-mode");
    EXPECT_FALSE(fake.settings().sectionMode);
    EXPECT_EQ(file()["sectionMode"], false);
    EXPECT_FALSE(mark("section-mode"));
}

TEST_F(TrayCommands, EnvironmentItemsSwitchAndTheSameOneAppliesAnUnchangedCopy) {
    choose("env-staging");
    EXPECT_EQ(fake.settings().environment, tavo::Environment::Staging);
    EXPECT_TRUE(mark("env-staging"));
    EXPECT_FALSE(mark("env-production"));
    const auto navigations = std::ranges::count_if(fake.fw.ops.log(), [](const auto& op) { return op.starts_with("navigate"); });
    EXPECT_EQ(navigations, 1);

    std::filesystem::remove(fake.settings_path());
    choose("env-staging");
    EXPECT_EQ(file()["environment"], "staging");  // written again, unchanged
    EXPECT_EQ(std::ranges::count_if(fake.fw.ops.log(), [](const auto& op) { return op.starts_with("navigate"); }),
              navigations);

    choose("env-production");
    EXPECT_TRUE(mark("env-production"));
    EXPECT_FALSE(mark("env-staging"));
}

TEST_F(TrayCommands, LanguageItemsApplyOnlyAChangeAndLogNoCode) {
    {
        auto stored = fake.shared().settings.lock();
        stored->dictation.language = "eng";
    }
    choose("ptt-lang:eng");
    EXPECT_TRUE(fake.lines().empty());
    EXPECT_FALSE(fake.settings_file());

    const int menus = fake.fw.system_tray.menu_sets();
    choose("ptt-lang:account");
    EXPECT_EQ(fake.lines_starting("dictation language set"),
              std::vector<std::string>{"dictation language set (account)"});
    EXPECT_EQ(file()["dictation"]["language"], "account");
    EXPECT_EQ(fake.fw.system_tray.menu_sets(), menus + 1);

    choose("ptt-lang:por");
    EXPECT_EQ(fake.lines_starting("dictation language set").back(), "dictation language set (chosen)");
    EXPECT_EQ(fake.settings().dictation.language, "por");
}

TEST_F(TrayCommands, ATemplateItemRebuildsTheMenu) {
    const int menus = fake.fw.system_tray.menu_sets();
    choose("ptt-tpl:r1");
    EXPECT_EQ(fake.fw.system_tray.menu_sets(), menus + 1);
}

TEST_F(TrayCommands, ForgetNoteShowsItsStatusWithOrWithoutANote) {
    store_note("Plan: rest");
    choose("clear-note");
    EXPECT_FALSE(fake.shared().received_note.lock()->has_note());
    EXPECT_EQ(fake.shared().status.get(), "Note forgotten");

    fake.advance(4000ms);
    EXPECT_EQ(fake.shared().status.get(), "");
    choose("clear-note");
    EXPECT_EQ(fake.shared().status.get(), "Note forgotten");
    EXPECT_EQ(fake.fw.tray_tooltips()["tavo"], "TAVO Desktop: Note forgotten");
}

TEST_F(TrayCommands, ForgetEmrWindowDropsOnlyTheSignedInAccountsApproval) {
    {
        auto stored = fake.shared().settings.lock();
        stored->emr.enabled = true;
        stored->emr.approved = {{"acct-1", {"oscar", "OSCAR", std::nullopt, false}},
                                {"acct-2", {"accuro", "Accuro", std::nullopt, false}}};
    }
    sign_in("acct-1");
    choose("emr-forget");

    ASSERT_EQ(fake.settings().emr.approved.size(), 1u);
    EXPECT_EQ(fake.settings().emr.approved[0].account, "acct-2");
    EXPECT_EQ(file()["emr"]["approved"].size(), 1u);
    EXPECT_EQ(count(fake.lines(), "emr: approved app forgotten"), 1);
    EXPECT_EQ(fake.shared().status.get(), "EMR window forgotten · the next send asks again");
}

TEST_F(TrayCommands, ForgetEmrWindowWithoutAccountStillSaysSo) {
    const tavo::Settings before = fake.settings();
    choose("emr-forget");
    EXPECT_EQ(fake.settings(), before);
    EXPECT_FALSE(fake.settings_file());
    EXPECT_EQ(count(fake.lines(), "emr: approved app forgotten"), 1);
    EXPECT_EQ(fake.shared().status.get(), "EMR window forgotten · the next send asks again");
}

TEST_F(TrayCommands, QuitReleasesTheHotkeysAndEndsTheLoopWithZero) {
    ASSERT_FALSE(fake.fw.shortcuts.grabs.empty());
    choose("quit");
    EXPECT_TRUE(fake.fw.shortcuts.grabs.empty());
    EXPECT_EQ(fake.fw.run_event_loop(), 0);
}

TEST_F(TrayCommands, UnknownIdsDoNothing) {
    const tavo::Settings before = fake.settings();
    const auto ops = fake.fw.ops.log().size();
    const int menus = fake.fw.system_tray.menu_sets();
    for (const char* id : {"", "OPEN", "Quit", "ptt-tpl", "ptt-lang", "open ", "emr-forget-all", "diag"}) choose(id);

    EXPECT_EQ(fake.settings(), before);
    EXPECT_FALSE(fake.settings_file());
    EXPECT_EQ(fake.fw.ops.log().size(), ops);
    EXPECT_EQ(fake.fw.system_tray.menu_sets(), menus);
    EXPECT_TRUE(fake.lines().empty());
    EXPECT_EQ(fake.shared().status.get(), "");
    EXPECT_FALSE(fake.fw.shortcuts.grabs.empty());
}

TEST_F(TrayCommands, TheBarsRetryAndGuideActionsLandOnTheTrayCommands) {
    fake.add_window("dictation-guide");
    const int unregisters = fake.fw.shortcuts.unregister_all_calls;

    tavo::hud_action_dispatch(app, "retryHotkeys", std::nullopt);
    tavo::hud_action_dispatch(app, "guide", std::nullopt);

    EXPECT_EQ(fake.fw.shortcuts.unregister_all_calls, unregisters + 1);
    EXPECT_EQ(count(fake.fw.ops.log(), "show dictation-guide"), 1);
}

// The guide's language choice: a known code or "account" is set as from the tray; anything
// else from the page, or no value, leaves the settings alone.
TEST_F(TrayCommands, TheGuidesLanguageActionSetsOnlyKnownCodes) {
    const struct {
        std::optional<std::string> value;
        std::string language;
        std::vector<std::string> lines;
    } rows[] = {
        {"fra", "fra", {"dictation language set (chosen)"}},
        {"fra", "fra", {}},
        {"account", "account", {"dictation language set (account)"}},
        {"klingon", "account", {}},
        {"<b>eng</b>", "account", {}},
        {"", "account", {}},
        {std::nullopt, "account", {}},
    };
    for (const auto& row : rows) {
        fake.forget_lines();
        tavo::hud_action_dispatch(app, "setLanguage", row.value);
        EXPECT_EQ(fake.settings().dictation.language, row.language) << row.value.value_or("(none)");
        EXPECT_EQ(fake.lines_starting("dictation language set"), row.lines) << row.value.value_or("(none)");
    }
    EXPECT_EQ(file()["dictation"]["language"], "account");
}

TEST_F(TrayCommands, RetryWithUnusableTextsLogsTheirErrorAndChecksNothing) {
    {
        auto stored = fake.shared().settings.lock();
        stored->hotkeys.paste = stored->hotkeys.open;
    }
    const auto generation = fake.shared().hotkey_check_generation.load();
    choose("hotkeys-retry");
    EXPECT_EQ(fake.lines_starting("hotkeys: "), std::vector<std::string>{"hotkeys: The two hotkeys must be different."});
    EXPECT_EQ(fake.shared().hotkey_check_generation.load(), generation);
}

}  // namespace
