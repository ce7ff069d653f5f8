#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dictation/ptt_state.h"
#include "fakes/fake_framework.h"
#include "pages/embedded_assets.h"
#include "platform/delays.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"
#include "shell/status_line.h"
#include "shell/tray.h"
#include "shell/tray_menu.h"
#include "tray_outline.h"

namespace {

using Event = platform::TrayIconEvent;

struct Tray : ::testing::Test {
    fakes::FakeFramework fw;
    tavo::App app{&fw, nullptr};
    tavo::AppState* shared = nullptr;
    std::mutex lines_mutex;
    std::vector<std::string> lines;

    void SetUp() override {
        platform::use_manual_delay_clock();
        fw.states().manage(std::make_unique<tavo::AppState>("settings.json", tavo::Settings{}));
        fw.states().manage(std::make_unique<tavo::PttState>());
        shared = &tavo::state<tavo::AppState>(app);
        tavo::set_diag_log_observer([this](std::string_view line) {
            std::lock_guard lock(lines_mutex);
            lines.emplace_back(line);
        });
    }
    void TearDown() override {
        platform::stop_delays();
        tavo::set_diag_log_observer({});
    }

    fakes::FakeTray& tray() { return fw.system_tray; }
    std::optional<platform::MenuEntry> entry(const std::string& id) { return tray().entry("tavo", id); }
    void set_settings(auto change) {
        auto settings = shared->settings.lock();
        change(*settings);
    }
    int count_lines(const std::string& prefix) {
        std::lock_guard lock(lines_mutex);
        return static_cast<int>(std::ranges::count_if(lines, [&](const auto& l) { return l.starts_with(prefix); }));
    }
    // Runs `work` on a thread of its own while this (main) thread runs what it posts.
    void off_main(std::function<void()> work) {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            work();
            done = true;
        });
        while (!done) {
            fw.run_posted();
            std::this_thread::yield();
        }
        worker.join();
        fw.run_posted();
    }
};

TEST_F(Tray, BuildShowsTheIconWithItsMenuAndStoresTheRecord) {
    ASSERT_TRUE(tavo::build_tray_icon(app));

    auto icon = tray().icon("tavo");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->tooltip, "TAVO Desktop");
    EXPECT_FALSE(icon->menu_on_left_click);
    auto picture = tavo::embedded::tray_picture_png();
    EXPECT_EQ(icon->png, std::vector<unsigned char>(picture.begin(), picture.end()));
    EXPECT_EQ(icon->menu.size(), 12u);

    auto record = shared->tray.get();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->icon.id, "tavo");
    EXPECT_EQ(record->section_mode_item, (tavo::TrayMenuItemHandle{icon->menu_id, "section-mode"}));
    EXPECT_EQ(record->env_staging_item, (tavo::TrayMenuItemHandle{icon->menu_id, "env-staging"}));
    EXPECT_EQ(record->env_production_item, (tavo::TrayMenuItemHandle{icon->menu_id, "env-production"}));
    EXPECT_EQ(count_lines("tray:"), 0);
}

TEST_F(Tray, RebuildKeepsTheIconAndItsTooltipAndSwapsTheMenu) {
    ASSERT_TRUE(tavo::build_tray_icon(app));
    tavo::set_status(app, "Note ready · Ctrl+Alt+V", false);
    const auto first = tray().icon("tavo")->menu_id;
    set_settings([](tavo::Settings& s) { s.hotkeys.open = "Control+Alt+O"; });

    ASSERT_TRUE(tavo::build_tray_icon(app));

    auto icon = tray().icon("tavo");
    EXPECT_EQ(icon->shows, 2);
    EXPECT_NE(icon->menu_id, first);
    EXPECT_EQ(entry("open")->label, "Open TAVO\tCtrl+Alt+O");
    EXPECT_EQ(fw.tray_tooltips()["tavo"], "TAVO Desktop: Note ready · Ctrl+Alt+V");
    EXPECT_EQ(shared->tray.get()->section_mode_item.menu, icon->menu_id);
}

TEST_F(Tray, AnIconThatCannotBeShownFailsAndStoresNothing) {
    tray().refuse_show = "the tray picture could not be read";
    auto built = tavo::build_tray_icon(app);
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error(), "the tray picture could not be read");
    EXPECT_FALSE(shared->tray.get());
}

TEST_F(Tray, ADesktopWithoutTrayIsLoggedOnceAndAnswersTheQuestion) {
    tray().has_tray = false;
    ASSERT_TRUE(tavo::build_tray_icon(app));
    ASSERT_TRUE(tavo::build_tray_icon(app));
    EXPECT_FALSE(tavo::tray_available());
    EXPECT_EQ(count_lines("tray: this desktop shows no tray icons"), 1);
}

TEST_F(Tray, RefreshWithoutIconDoesNothing) {
    tavo::refresh_tray_menu(app);
    tavo::update_tray_checks(app, tavo::Environment::Staging, true);
    EXPECT_FALSE(tray().icon("tavo"));
    EXPECT_EQ(tray().menu_sets() + tray().check_sets(), 0);
}

TEST_F(Tray, RefreshFromAWorkerSetsTheNewMenuOnTheMainThread) {
    ASSERT_TRUE(tavo::build_tray_icon(app));
    shared->hotkey_notice.set(tavo::HotkeyNotice{"Ctrl+Alt+R is used by another app", "b", "s"});

    off_main([&] { tavo::refresh_tray_menu(app); });

    EXPECT_EQ(entry("hotkeys-taken")->label, "⚠ Ctrl+Alt+R is used by another app");
    EXPECT_EQ(tray().calls_off_main, 0);
    EXPECT_EQ(shared->tray.get()->section_mode_item.menu, tray().icon("tavo")->menu_id);
}

TEST_F(Tray, AnOlderMenuNeverReplacesANewerOne) {
    ASSERT_TRUE(tavo::build_tray_icon(app));
    // Two workers refresh; the first one's main-thread work runs only after the second
    // stored its menu.
    std::thread first([&] { tavo::refresh_tray_menu(app); });
    while (fw.posted_count() == 0) std::this_thread::yield();
    shared->hotkey_notice.set(tavo::HotkeyNotice{"Ctrl+Alt+V is used by another app", "b", "s"});
    std::thread second([&] { tavo::refresh_tray_menu(app); });
    while (fw.posted_count() < 2) std::this_thread::yield();
    fw.run_posted();
    first.join();
    second.join();

    EXPECT_EQ(entry("hotkeys-taken")->label, "⚠ Ctrl+Alt+V is used by another app");
    EXPECT_EQ(tray().menu_sets(), 1);
}

TEST_F(Tray, ChecksFollowTheGivenStateAndSkipAReplacedMenu) {
    ASSERT_TRUE(tavo::build_tray_icon(app));
    tavo::update_tray_checks(app, tavo::Environment::Staging, true);
    EXPECT_TRUE(entry("section-mode")->checked);
    EXPECT_TRUE(entry("env-staging")->checked);
    EXPECT_FALSE(entry("env-production")->checked);

    tavo::update_tray_checks(app, tavo::Environment::Production, false);
    EXPECT_FALSE(entry("section-mode")->checked);
    EXPECT_FALSE(entry("env-staging")->checked);
    EXPECT_TRUE(entry("env-production")->checked);

    // A record naming an older menu changes nothing on the current one.
    auto stale = *shared->tray.get();
    ASSERT_TRUE(tavo::build_tray_icon(app));
    shared->tray.set(stale);
    tavo::update_tray_checks(app, tavo::Environment::Staging, true);
    EXPECT_FALSE(entry("section-mode")->checked);
}

struct ClickCase {
    const char* name;
    Event event;
    bool opens;
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

const ClickCase click_cases[] = {
    {"LeftRelease", {Event::Kind::Button, Event::Button::Left, Event::State::Up}, true},
    {"LeftWholeClick", {Event::Kind::Button, Event::Button::Left, Event::State::Click}, true},
    {"LeftPress", {Event::Kind::Button, Event::Button::Left, Event::State::Down}, false},
    {"RightClick", {Event::Kind::Button, Event::Button::Right, Event::State::Click}, false},
    {"RightRelease", {Event::Kind::Button, Event::Button::Right, Event::State::Up}, false},
    {"MiddleRelease", {Event::Kind::Button, Event::Button::Middle, Event::State::Up}, false},
    {"DoubleClick", {Event::Kind::DoubleClick, Event::Button::Left, Event::State::Click}, false},
    {"PointerEnters", {Event::Kind::Enter, Event::Button::Left, Event::State::Up}, false},
    {"PointerMoves", {Event::Kind::Move, Event::Button::Left, Event::State::Up}, false},
};

struct TrayClick : Tray, ::testing::WithParamInterface<ClickCase> {};

TEST_P(TrayClick, OnlyALeftClickShowsTheMainWindow) {
    platform::WindowSpec main;
    main.label = "main";
    main.visible = false;
    ASSERT_TRUE(fw.create_window(main));
    ASSERT_TRUE(tavo::build_tray_icon(app));

    ASSERT_TRUE(tray().act(GetParam().event));

    auto log = fw.ops.log();
    EXPECT_EQ(std::ranges::count(log, std::string("show main")), GetParam().opens ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Events, TrayClick, ::testing::ValuesIn(click_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
