/*
 * Drives the dictation bar on a fake application and checks what comes out: the stored HudState,
 * the payloads sent to the ptt-hud window, and that window's place and visibility. A BarSteps test
 * prepares PttState, the settings or VisitState through their locks and flags, calls into tavo,
 * then reads back with view(), sent_views(), shows() or bar_visible(). Time moves through
 * fake.advance, so delayed reverts need no real waiting. The plain tests at the end need no bar:
 * they cover the template lookup, the gate for the key and the small parsers.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "dictation/bar_view.h"
#include "dictation/dictation_reads.h"
#include "dictation/visit_state.h"
#include "fakes/fake_app.h"
#include "settings/key_hook_state.h"
#include "settings/key_watch.h"

using namespace std::chrono_literals;
using tavo::KeySessionStatus;
using tavo::TemplateRef;

namespace {

// The same pid goes into the fake window and into the expected bar_front, so a match shows that it
// was read from the window in front.
constexpr std::uint32_t emr_pid = 777;

struct BarSteps : ::testing::Test {
    fakes::FakeApp fake;
    // app and ptt refer into fake, so fake has to stay declared above them: members are built in
    // declaration order.
    tavo::App& app = fake.app;
    tavo::PttState& ptt = fake.ptt();

    // One monitor with the pointer on it leaves a single place for the bar to go. The work area
    // ends at 1040 of 1080, so it can be told from the full screen rectangle.
    void SetUp() override {
        platform::Monitor screen;
        screen.name = "screen";
        screen.rect = {0, 0, 1920, 1080};
        screen.work_area = {0, 0, 1920, 1040};
        fake.fw.monitor_list = {screen};
        fake.fw.pointer = platform::PixelPoint{500, 500};
        // The EMR is in front.
        fake.desk.wins.add(1, fakes::plain_window(emr_pid, "EMR"));
        fake.desk.wins.foreground = 1;
        ptt.account.lock()->enabled = true;
    }
    tavo::HudState view() { return ptt.hud.get(); }
    // A window that does not exist counts as not visible.
    bool bar_visible() { return fake.fw.window_visible("ptt-hud").value_or(false); }
    // Counts the shows themselves, so a second show is noticed where bar_visible() would simply
    // stay true.
    int shows() { return fake.fw.shows_without_activation["ptt-hud"]; }
    // Payloads in the order they were sent, so back() is the newest. The window and the event name
    // both have to match.
    std::vector<nlohmann::json> sent_views() {
        std::vector<nlohmann::json> out;
        for (const auto& e : fake.fw.events())
            if (e.window == "ptt-hud" && e.event == "ptt-hud") out.push_back(nlohmann::json::parse(e.payload_json));
        return out;
    }
    // The settings stay locked while change runs, so it should do nothing but assign. The tavo
    // functions are called once it has returned and the lock is gone.
    void set_settings(auto&& change) {
        auto settings = fake.shared().settings.lock();
        change(*settings);
    }
};

TEST_F(BarSteps, ACardOnAHiddenBarRecordsTheFrontAndPlaces) {
    tavo::show_dictation_card(app, {"error", "error", "Couldn't reach TAVO", "Check the connection and try again.", {}});

    EXPECT_EQ(ptt.bar_front.get(), (tavo::FrontProcess{true, emr_pid}));
    ASSERT_EQ(fake.fw.rects_set.size(), 1u);
    // Left, top, width and height: 1126 + 784 = 1910, which leaves 10 px to the right edge of the
    // 1920 px work area.
    EXPECT_EQ(fake.fw.rects_set[0].second, (platform::PixelRect{1126, 52, 784, 76}));
    EXPECT_EQ(shows(), 1);
    EXPECT_TRUE(bar_visible());
    const auto views = sent_views();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0]["title"], "Couldn't reach TAVO");
    EXPECT_EQ(views[0]["visible"], true);
    EXPECT_EQ(views[0]["keyLabel"], "Right Ctrl") << "an empty key label is filled";
    EXPECT_EQ(ptt.bar_generation.load(), 1u);
}

// Whether the bar is up is judged by HudState, not by the window: the flag is set by hand and the
// fake window is still hidden, yet the card is not placed. It is shown all the same, so shows() is
// 1.
TEST_F(BarSteps, ACardOnAVisibleBarNeitherRecordsNorPlaces) {
    ptt.hud.lock()->visible = true;
    // No window here has pid 1, and the next line leaves nothing in front, so recording the front
    // again would be noticed.
    ptt.bar_front.set({false, 1});
    fake.desk.wins.foreground = std::nullopt;
    tavo::confirm_dictation_discard(app);

    EXPECT_EQ(ptt.bar_front.get(), (tavo::FrontProcess{false, 1}));
    EXPECT_TRUE(fake.fw.rects_set.empty());
    EXPECT_EQ(shows(), 1);
    const tavo::HudState v = view();
    EXPECT_EQ(v.phase, "confirm-discard");
    EXPECT_EQ(v.tone, "warn");
    EXPECT_EQ(v.title, "Discard this dictation?");
    EXPECT_EQ(v.detail, "What you said so far can't be recovered.");
    EXPECT_EQ(v.actions, (std::vector<std::string>{"dictationDiscardConfirm", "dictationKeep"}));
}

// The cases share one bar and run in order. The first two find no current template and have to
// leave kept and byVoice alone; the third replaces both, so moved to the top it would break the
// others.
TEST_F(BarSteps, ReadyBarTextsPerModeAndTemplate) {
    ptt.account.lock()->templates = {{"c1", "Clinic note", tavo::DictationKind::Clinical},
                                     {"r1", "CT head", tavo::DictationKind::Radiology}};
    const TemplateRef kept{"old", "Old", tavo::DictationKind::Clinical};
    {
        // Leftovers of a session, written once, for the first case to clear. The block ends the
        // lock before show_ready_bar works on the same state.
        auto hud = ptt.hud.lock();
        hud->template_ = kept;
        hud->byVoice = true;
        hud->startedAt = 5;
        hud->elapsedMs = 900;
        hud->paused = hud->latched = true;
        hud->actions = {"x"};
        hud->diff = {{"a", "same"}};
    }
    struct Case {
        const char* what;
        tavo::DictationMode mode;
        std::optional<std::string> clinical_id;
        std::string detail;
        std::optional<TemplateRef> template_;
        bool by_voice;
    } cases[] = {
        {"hold mode, no current template: the view's stays", tavo::DictationMode::Hold, std::nullopt,
         "Hold Right Ctrl to talk, or tap to start", kept, true},
        {"toggle mode with a template id nobody has", tavo::DictationMode::Toggle, "gone", "Press Right Ctrl to start",
         kept, true},
        {"toggle mode with the current template", tavo::DictationMode::Toggle, "c1", "Press Right Ctrl to start",
         TemplateRef{"c1", "Clinic note", tavo::DictationKind::Clinical}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_settings([&](tavo::Settings& s) {
            s.dictation.mode = c.mode;
            s.dictation.kind = tavo::DictationKind::Clinical;
            s.dictation.lastClinicalTemplateId = c.clinical_id;
        });
        tavo::show_ready_bar(app);
        const tavo::HudState v = view();
        EXPECT_EQ(v.bar, "dictation");
        EXPECT_EQ(v.phase, "ready");
        EXPECT_EQ(v.tone, "neutral");
        EXPECT_EQ(v.title, "Ready");
        EXPECT_EQ(v.detail, c.detail);
        EXPECT_EQ(v.hold, c.mode == tavo::DictationMode::Hold);
        EXPECT_EQ(v.template_, c.template_);
        // The flag goes with the template: it stays true while the kept one stays and turns false
        // when c1 comes from the settings.
        EXPECT_EQ(v.byVoice, c.by_voice);
        EXPECT_FALSE(v.startedAt);
        EXPECT_EQ(v.elapsedMs, 0u);
        EXPECT_FALSE(v.paused || v.latched);
        EXPECT_TRUE(v.actions.empty() && v.diff.empty());
        EXPECT_TRUE(v.visible);
    }
    EXPECT_EQ(fake.fw.rects_set.size(), 1u) << "placed only when it came up from hidden";
}

TEST_F(BarSteps, HideBarStopsTrackingAndHides) {
    tavo::show_ready_bar(app);
    // Set after the bar came up, as is the action below, so hide_bar is what has to clear them.
    ptt.tracking_moves.store(true);
    ptt.hud.lock()->actions = {"retryHotkeys"};
    tavo::hide_bar(app);
    EXPECT_FALSE(ptt.tracking_moves.load());
    EXPECT_FALSE(view().visible);
    EXPECT_TRUE(view().actions.empty());
    EXPECT_FALSE(bar_visible());
    EXPECT_EQ(sent_views().back()["visible"], false);
}

// A row writes all six inputs, but the bar itself carries over. The first row shows it, the second
// has to take it down again, and the rows after that start from a hidden bar.
TEST_F(BarSteps, RefreshShowsTheReadyBarOnlyWhenWantedAndIdle) {
    struct Case {
        const char* what;
        bool enabled, hidden_by_user, main_in_front, visit_mode;
        tavo::BarMode bar;
        KeySessionStatus status;
        bool shown;
    } cases[] = {
        {"wanted and idle", true, false, false, false, tavo::BarMode::Dictation, KeySessionStatus::Idle, true},
        {"a session records", true, false, false, false, tavo::BarMode::Dictation, KeySessionStatus::Recording, false},
        {"no dictation for the account", false, false, false, false, tavo::BarMode::Dictation, KeySessionStatus::Idle,
         false},
        {"hidden by the user", true, true, false, false, tavo::BarMode::Dictation, KeySessionStatus::Idle, false},
        {"main window in front", true, false, true, false, tavo::BarMode::Dictation, KeySessionStatus::Idle, false},
        {"the key serves visits", true, false, false, true, tavo::BarMode::Visit, KeySessionStatus::Idle, false},
        {"visit mode, bar on dictation", true, false, false, true, tavo::BarMode::Dictation, KeySessionStatus::Idle,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ptt.account.lock()->enabled = c.enabled;
        ptt.bar_hidden_by_user.store(c.hidden_by_user);
        ptt.main_in_front.store(c.main_in_front);
        // The pointer is dereferenced directly, so the fake app has to provide a VisitState.
        fake.app.fw().states().try_get<tavo::VisitState>()->visit_mode.store(c.visit_mode);
        set_settings([&](tavo::Settings& s) { s.dictation.bar = c.bar; });
        // The lock lasts for this statement alone, so refresh_bar is free to take it.
        ptt.key_session.lock()->status = c.status;
        tavo::refresh_bar(app);
        EXPECT_EQ(view().visible, c.shown);
        EXPECT_EQ(bar_visible(), c.shown);
    }
}

TEST_F(BarSteps, RevertActsOnlyWhenNothingChangedMeanwhile) {
    // A card, then its revert: back to the ready bar.
    tavo::show_dictation_card(app, {"info", "ok", "First", "", {}});
    tavo::revert_bar_later(app, 8s);
    fake.advance(7s);
    EXPECT_EQ(view().title, "First");
    fake.advance(1s);
    EXPECT_EQ(view().phase, "ready");

    // A newer card in between: the older revert does nothing.
    tavo::show_dictation_card(app, {"info", "ok", "Second", "", {}});
    tavo::revert_bar_later(app, 8s);
    fake.advance(2s);
    tavo::show_dictation_card(app, {"info", "ok", "Third", "", {}});
    // 2 s + 7 s = 9 s, which is past the 8 s of the revert started under the second card.
    fake.advance(7s);
    EXPECT_EQ(view().title, "Third");

    // A session started in between: nothing either.
    tavo::revert_bar_later(app, 6s);
    // No newer card has come up since this revert was started, so the session alone has to hold it
    // back.
    ptt.key_session.lock()->status = KeySessionStatus::Recording;
    fake.advance(6s);
    EXPECT_EQ(view().title, "Third");
}

TEST_F(BarSteps, OpenableReportFollowsTheVisitAndTheTrayOnChange) {
    tavo::set_openable_report(app, std::string("visit-1"));
    EXPECT_TRUE(view().canOpen);
    EXPECT_EQ(ptt.last_report_visit.get(), "visit-1");
    tavo::set_openable_report(app, std::nullopt);
    EXPECT_FALSE(view().canOpen);
    EXPECT_FALSE(ptt.last_report_visit.get());
    // One view goes out for the report becoming openable and one for it being cleared.
    EXPECT_EQ(sent_views().size(), 2u);
}

// The state is still there without the window, but there is nothing to place or show, and both
// calls have to cope with that.
TEST_F(BarSteps, NoBarWindowMeansNothingHappens) {
    fake.fw.remove_window("ptt-hud");
    tavo::show_dictation_card(app, {"info", "ok", "T", "", {}});
    tavo::hide_bar(app);
    EXPECT_TRUE(fake.fw.rects_set.empty());
    EXPECT_EQ(shows(), 0);
}

TEST_F(BarSteps, RecordingFlagAndSessionReads) {
    for (auto [status, recording, active] : {std::tuple{KeySessionStatus::Idle, false, false},
                                             {KeySessionStatus::Recording, true, true},
                                             {KeySessionStatus::Writing, false, true}}) {
        ptt.key_session.lock()->status = status;
        // The flag is a published copy, so it has to be refreshed after the status was set.
        // Writing tells the two reads apart: the session is still active but no longer records.
        tavo::publish_recording_flag(app);
        EXPECT_EQ(tavo::dictation_recording().load(), recording);
        EXPECT_EQ(tavo::key_session_active(app), active);
    }
    // Visit mode serves the key when the bar is set to visits or the account lacks dictation.
    auto& visit = *fake.app.fw().states().try_get<tavo::VisitState>();
    EXPECT_FALSE(tavo::key_serves_visit(app));
    // Available and serving differ. Visit mode makes the first true, while the enabled account and
    // the bar left on dictation keep the key from visits.
    visit.visit_mode.store(true);
    EXPECT_TRUE(tavo::visit_mode_available(app));
    EXPECT_FALSE(tavo::key_serves_visit(app));
    ptt.account.lock()->enabled = false;
    EXPECT_TRUE(tavo::key_serves_visit(app));
}

// The id "same" exists in both kinds, so a search that ignored the kind would stop at "Clinical
// twin" when asked for radiology.
TEST(CurrentTemplate, SearchesTheKindFirst) {
    tavo::Settings settings;
    settings.dictation.lastTemplateId = "same";
    settings.dictation.lastClinicalTemplateId = "c9";
    const std::vector<TemplateRef> templates{{"same", "Clinical twin", tavo::DictationKind::Clinical},
                                             {"same", "Radiology one", tavo::DictationKind::Radiology},
                                             {"c9", "Only as radiology", tavo::DictationKind::Radiology}};
    EXPECT_EQ(tavo::current_template(settings, templates, tavo::DictationKind::Radiology)->name, "Radiology one");
    EXPECT_EQ(tavo::current_template(settings, templates, tavo::DictationKind::Clinical)->name, "Only as radiology")
        << "a template of the other kind is taken when the kind has none";
    // The result is now empty, although the id in lastTemplateId would find "Clinical twin".
    settings.dictation.lastClinicalTemplateId.reset();
    EXPECT_FALSE(tavo::current_template(settings, templates, tavo::DictationKind::Clinical))
        << "the other kind's id is not used";
}

// Two things have to hold: the account has dictation or visit mode, and the key can be noticed. A
// HookKey needs the running hook; a shortcut given as text does not, so the last row is open with
// the hook off.
TEST(DictationGate, AccountAndKeyWatch) {
    struct Case {
        bool enabled, visit_mode, hook;
        tavo::PttKey key;
        bool open;
    } cases[] = {
        {false, false, true, tavo::HookKey::RightCtrl, false},
        {false, false, true, std::string("Control+Alt+Space"), false},
        {true, false, false, tavo::HookKey::RightCtrl, false},
        {true, false, true, tavo::HookKey::RightCtrl, true},
        {false, true, true, tavo::HookKey::RightAlt, true},
        {true, false, false, std::string("Control+Alt+Space"), true},
    };
    for (const Case& c : cases) {
        // The account data is new for each row, but hook_running() is one flag for the whole
        // process and therefore has to be written again for each of them.
        tavo::PttState ptt;
        ptt.account.lock()->enabled = c.enabled;
        ptt.account_visit_mode.store(c.visit_mode);
        tavo::hook_running().store(c.hook);
        EXPECT_EQ(tavo::dictation_gate(ptt, c.key), c.open);
    }
    // Keeps the state left to later tests independent of which row comes last.
    tavo::hook_running().store(false);
}

// Text that is not known gives an empty optional instead of a default, and case counts: "Smart" is
// refused.
TEST(SmallConversions, StylesKindsAndLivePhases) {
    EXPECT_EQ(tavo::parse_dictation_style("smart"), "smart");
    EXPECT_EQ(tavo::parse_dictation_style("verbatim"), "verbatim");
    EXPECT_FALSE(tavo::parse_dictation_style("Smart"));
    EXPECT_EQ(tavo::parse_dictation_kind("radiology"), tavo::DictationKind::Radiology);
    EXPECT_EQ(tavo::parse_dictation_kind("clinical"), tavo::DictationKind::Clinical);
    EXPECT_FALSE(tavo::parse_dictation_kind(""));
    for (const char* live : {"listening", "connecting"}) EXPECT_TRUE(tavo::phase_is_live(live));
    for (const char* other : {"ready", "writing", "paused", ""}) EXPECT_FALSE(tavo::phase_is_live(other));
}

}  // namespace
