#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_app.h"
#include "settings/hotkey_check.h"
#include "settings/hotkey_notice.h"
#include "settings/hotkey_parse.h"
#include "settings/hotkeys.h"
#include "shell/status_line.h"
#include "shell/tray.h"
#include "shell/tray_commands.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// ---- the notice's texts ----

struct NoticeCase {
    const char* name;
    std::vector<std::string> texts;
    std::optional<std::string> other_copy;
    std::string title;
    std::string body;
    std::string short_title;
};

void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.name; }

const std::string no_copy_body = "Probably another copy of TAVO Desktop. Quit it from its tray icon, then choose Retry.";
const std::string long_names =
    "Ctrl+Alt+Shift+Win+F11, Ctrl+Alt+Shift+Win+F12, Ctrl+Alt+Shift+Win+F10 and Ctrl+Alt+Shift+Win+F9";

const NoticeCase notice_cases[] = {
    {"OneHotkeyAndACopyThatHasIt",
     {"Control+Alt+KeyR"},
     "TAVO Desktop",
     "Ctrl+Alt+R is used by another app",
     "TAVO Desktop is also running and has it. Quit it from its tray icon, then choose Retry.",
     "Ctrl+Alt+R is used by another app"},
    {"TwoHotkeysAreJoinedWithAnd",
     {"Control+Alt+R", "Control+Alt+V"},
     "TAVO Desktop Staging",
     "Ctrl+Alt+R and Ctrl+Alt+V are used by another app",
     "TAVO Desktop Staging is also running and has them. Quit it from its tray icon, then choose Retry.",
     "Ctrl+Alt+R and Ctrl+Alt+V are used by another app"},
    {"ThreeHotkeysTakeACommaFirst",
     {"Control+Alt+R", "Control+Alt+V", "Control+Alt+E"},
     std::nullopt,
     "Ctrl+Alt+R, Ctrl+Alt+V and Ctrl+Alt+E are used by another app",
     no_copy_body,
     "Ctrl+Alt+R, Ctrl+Alt+V and Ctrl+Alt+E are used by another app"},
    {"ATitleOverAHundredBytesGetsTheShortOne",
     {"Control+Alt+Shift+Super+F11", "Control+Alt+Shift+Super+F12", "Control+Alt+Shift+Super+F10",
      "Control+Alt+Shift+Super+F9"},
     std::nullopt,
     long_names + " are used by another app",
     no_copy_body,
     "Some hotkeys are used by another app"},
};

class HotkeyNoticeText : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(HotkeyNoticeText, TitleBodyAndShortTitle) {
    const auto& c = GetParam();
    auto notice = tavo::build_hotkey_notice(c.texts, c.other_copy);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->title, c.title);
    EXPECT_EQ(notice->body, c.body);
    EXPECT_EQ(notice->short_title, c.short_title);
}

INSTANTIATE_TEST_SUITE_P(Cases, HotkeyNoticeText, ::testing::ValuesIn(notice_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HotkeyNoticeText, NoRefusedHotkeysNoNotice) { EXPECT_FALSE(tavo::build_hotkey_notice({}, "TAVO Desktop")); }

TEST(HotkeyNoticeText, ExactlyAHundredBytesIsStillShort) {
    // "Ctrl+Alt+" (9) + 68 letters + " is used by another app" (23) = 100 bytes.
    auto notice = tavo::build_hotkey_notice({"Control+Alt+" + std::string(68, 'q')}, std::nullopt);
    ASSERT_EQ(notice->title.size(), 100u);
    EXPECT_EQ(notice->short_title, notice->title);
}

TEST(HotkeyNoticeText, TwoLongTitlesWithOneShortTitleCountAsAChange) {
    auto a = tavo::build_hotkey_notice({"Control+Alt+Shift+Super+F1", "Control+Alt+Shift+Super+F2",
                                        "Control+Alt+Shift+Super+F3", "Control+Alt+Shift+Super+F4"},
                                       std::nullopt);
    auto b = tavo::build_hotkey_notice({"Control+Alt+Shift+Super+F5", "Control+Alt+Shift+Super+F6",
                                        "Control+Alt+Shift+Super+F7", "Control+Alt+Shift+Super+F8"},
                                       std::nullopt);
    ASSERT_EQ(a->short_title, b->short_title);
    EXPECT_TRUE(tavo::notice_changed(a, b));
    EXPECT_FALSE(tavo::notice_changed(a, a));
    EXPECT_TRUE(tavo::notice_changed(std::nullopt, a));
    EXPECT_TRUE(tavo::notice_changed(a, std::nullopt));
    EXPECT_FALSE(tavo::notice_changed(std::nullopt, std::nullopt));
}

// ---- the check over time ----

tavo::HotkeyFailure refused(const char* text, tavo::HotkeyRole role) {
    return {text, "another application holds it", role, true};
}

struct HotkeyCheck : ::testing::Test {
    fakes::FakeApp fake;
    tavo::App& app = fake.app;

    void SetUp() override {
        refuse({});  // the table is process-wide
        ASSERT_TRUE(tavo::build_tray_icon(app));
        fake.forget_lines();
    }

    void refuse(std::vector<tavo::HotkeyFailure> failures) {
        tavo::set_hotkey_failures({0, 1, 2, 3, 4}, failures);
    }
    std::vector<std::string> notice_lines() { return fake.lines_starting("hotkeys: "); }
    std::optional<platform::MenuEntry> row(const char* id) { return fake.fw.system_tray.entry("tavo", id); }
    std::string tooltip() { return fake.fw.tray_tooltips()["tavo"]; }
    tavo::HudState bar() { return fake.ptt().hud.get(); }
    int bar_views() {
        auto events = fake.events_to("ptt-hud");
        return static_cast<int>(std::ranges::count_if(events, [](const auto& e) { return e.starts_with("ptt-hud "); }));
    }
};

TEST_F(HotkeyCheck, OnlyTheNewestOfQuickChecksActs) {
    refuse({refused("Control+Alt+R", 0)});
    tavo::start_hotkey_check(app, false);
    fake.advance(1000ms);
    tavo::start_hotkey_check(app, false);
    fake.advance(1000ms);
    tavo::start_hotkey_check(app, false);
    fake.advance(2499ms);
    EXPECT_TRUE(notice_lines().empty());

    fake.advance(1ms);

    EXPECT_EQ(notice_lines(),
              std::vector<std::string>{"hotkeys: Ctrl+Alt+R is used by another app. " + no_copy_body});
}

TEST_F(HotkeyCheck, ANoticeReachesTheTrayTheTooltipAndTheBar) {
    refuse({refused("Control+Alt+R", 0), refused("Control+Alt+V", 1)});
    tavo::start_hotkey_check(app, false);
    fake.advance(2500ms);

    const std::string title = "Ctrl+Alt+R and Ctrl+Alt+V are used by another app";
    EXPECT_EQ(row("hotkeys-taken")->label, "⚠ " + title);
    EXPECT_FALSE(row("hotkeys-taken")->enabled);
    EXPECT_TRUE(row("hotkeys-retry")->enabled);
    EXPECT_EQ(tooltip(), "TAVO Desktop: " + title);
    EXPECT_EQ(fake.shared().status.get(), "");

    auto card = bar();
    EXPECT_TRUE(card.visible);
    EXPECT_EQ(card.phase, "hotkeys");
    EXPECT_EQ(card.tone, "warn");
    EXPECT_EQ(card.title, title);
    EXPECT_EQ(card.detail, no_copy_body);
    EXPECT_EQ(card.actions, std::vector<std::string>{"retryHotkeys"});
    EXPECT_EQ(card.keyLabel, "Right Ctrl");
    EXPECT_FALSE(card.startedAt);
    EXPECT_EQ(bar_views(), 1);
    EXPECT_EQ(fake.shared().reported_hotkeys.get(), (std::vector<std::string>{"Control+Alt+R", "Control+Alt+V"}));
}

TEST_F(HotkeyCheck, AStatusKeepsTheTooltipWhileTheNoticeComes) {
    tavo::set_status(app, "Note ready · Ctrl+Alt+V", false);
    refuse({refused("Control+Alt+R", 0)});
    tavo::start_hotkey_check(app, false);
    fake.advance(2500ms);
    EXPECT_EQ(tooltip(), "TAVO Desktop: Note ready · Ctrl+Alt+V");
    EXPECT_TRUE(row("hotkeys-taken"));
}

TEST_F(HotkeyCheck, TheSameRefusalsAreReportedOnceUnlessTheUserAsks) {
    refuse({refused("Control+Alt+R", 0)});
    tavo::start_hotkey_check(app, false);
    fake.advance(2500ms);
    const int menus = fake.fw.system_tray.menu_sets();

    tavo::start_hotkey_check(app, false);
    fake.advance(2500ms);
    EXPECT_EQ(notice_lines().size(), 1u);
    EXPECT_EQ(bar_views(), 1);
    EXPECT_EQ(fake.fw.system_tray.menu_sets(), menus);  // unchanged notice, unchanged menu

    tavo::start_hotkey_check(app, true);
    fake.advance(300ms);
    EXPECT_EQ(notice_lines().size(), 2u);
    EXPECT_EQ(bar_views(), 2);
}

TEST_F(HotkeyCheck, ABusyBarPostponesTheCardToTheNextCheck) {
    fake.ptt().key_session.lock()->status = tavo::KeySessionStatus::Recording;
    refuse({refused("Control+Alt+R", 0)});
    tavo::start_hotkey_check(app, false);
    fake.advance(2500ms);

    EXPECT_TRUE(row("hotkeys-taken"));
    EXPECT_EQ(bar_views(), 0);
    EXPECT_TRUE(fake.shared().reported_hotkeys.get().empty());

    fake.ptt().key_session.lock()->status = tavo::KeySessionStatus::Idle;
    tavo::start_hotkey_check(app, false);
    fake.advance(2500ms);
    EXPECT_EQ(bar_views(), 1);
    EXPECT_EQ(bar().phase, "hotkeys");
}

struct BusyCase {
    const char* name;
    std::function<void(tavo::PttState&)> arrange;
    bool busy;
};

void PrintTo(const BusyCase& c, std::ostream* os) { *os << c.name; }

void visible_phase(tavo::PttState& ptt, const char* phase) {
    auto hud = ptt.hud.lock();
    hud->visible = true;
    hud->phase = phase;
}

const BusyCase busy_cases[] = {
    {"IdleAndHidden", [](tavo::PttState&) {}, false},
    {"Writing", [](tavo::PttState& p) { p.key_session.lock()->status = tavo::KeySessionStatus::Writing; }, true},
    {"VisibleListening", [](tavo::PttState& p) { visible_phase(p, "listening"); }, true},
    {"VisiblePick", [](tavo::PttState& p) { visible_phase(p, "pick"); }, true},
    {"VisibleHotkeysCard", [](tavo::PttState& p) { visible_phase(p, "hotkeys"); }, false},
    {"HiddenListening",
     [](tavo::PttState& p) {
         visible_phase(p, "listening");
         p.hud.lock()->visible = false;
     },
     false},
    {"VisibleLockedVisit",
     [](tavo::PttState& p) {
         visible_phase(p, "visit");
         p.hud.lock()->visit.locked = true;
     },
     true},
};

struct DictationBusy : HotkeyCheck, ::testing::WithParamInterface<BusyCase> {};

TEST_P(DictationBusy, Table) {
    GetParam().arrange(fake.ptt());
    EXPECT_EQ(tavo::dictation_busy(app), GetParam().busy);
}

INSTANTIATE_TEST_SUITE_P(Cases, DictationBusy, ::testing::ValuesIn(busy_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HotkeyCheck, NothingRefusedAndNoRetryChangesNothing) {
    tavo::start_hotkey_check(app, false);
    fake.advance(2500ms);
    EXPECT_TRUE(notice_lines().empty());
    EXPECT_EQ(bar_views(), 0);
    EXPECT_EQ(fake.fw.system_tray.menu_sets(), 0);
    EXPECT_EQ(fake.shared().status.get(), "");
}

TEST_F(HotkeyCheck, RetryAfterTheOtherProgramLetGoRecovers) {
    const auto open = tavo::parse_hotkey("Control+Alt+R").value();
    fake.fw.shortcuts.taken = {open};
    tavo::Settings stored = fake.settings();
    ASSERT_TRUE(tavo::register_hotkeys(app, stored.hotkeys, stored.emr));
    fake.advance(2500ms);
    ASSERT_TRUE(row("hotkeys-taken"));

    fake.fw.shortcuts.taken.clear();
    fake.fw.system_tray.choose("hotkeys-retry");
    fake.advance(300ms);

    EXPECT_FALSE(row("hotkeys-taken"));
    EXPECT_FALSE(row("hotkeys-retry"));
    EXPECT_FALSE(fake.shared().hotkey_notice.get());
    EXPECT_EQ(fake.lines_starting("hotkeys: all registered").size(), 1u);
    EXPECT_EQ(fake.lines_starting("status: Hotkeys ready").size(), 1u);
    auto card = bar();
    EXPECT_EQ(card.phase, "info");
    EXPECT_EQ(card.tone, "ok");
    EXPECT_EQ(card.title, "Hotkeys work again");
    EXPECT_TRUE(card.actions.empty());
    EXPECT_EQ(tooltip(), "TAVO Desktop: Hotkeys ready");

    fake.advance(4000ms);
    EXPECT_EQ(fake.shared().status.get(), "");
    EXPECT_EQ(tooltip(), "TAVO Desktop");
}

TEST_F(HotkeyCheck, RecoveryWithoutRetryShowsNoCardOverAnotherView) {
    refuse({refused("Control+Alt+R", 0)});
    tavo::start_hotkey_check(app, false);
    fake.advance(2500ms);
    // The bar moved on to something else meanwhile.
    visible_phase(fake.ptt(), "result");
    refuse({});
    tavo::start_hotkey_check(app, false);
    fake.advance(2500ms);

    EXPECT_EQ(fake.lines_starting("hotkeys: all registered").size(), 1u);
    EXPECT_EQ(bar().phase, "result");
    EXPECT_TRUE(fake.lines_starting("status:").empty());
    EXPECT_FALSE(row("hotkeys-taken"));
}

}  // namespace
