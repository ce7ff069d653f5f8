/*
 * Reports window moves and main window events by hand and checks which of them end in a stored bar
 * position. A test drags the frame, advances the fake clock past the 500 ms calm spell, then reads
 * the settings, the log and the anchor. Moves made by the program, or made while tracking is off,
 * must leave no trace.
 */
#include <gtest/gtest.h>

#include "dictation/bar_moves.h"
#include "dictation/bar_view.h"
#include "fakes/fake_app.h"

using namespace std::chrono_literals;
using tavo::HudPosition;

namespace {

struct BarDrags : ::testing::Test {
    fakes::FakeApp fake;
    tavo::App& app = fake.app;
    tavo::PttState& ptt = fake.ptt();

    void SetUp() override {
        platform::Monitor screen;
        screen.name = "screen";
        screen.rect = {0, 0, 1920, 1080};
        screen.work_area = {0, 0, 1920, 1040};
        fake.fw.monitor_list = {screen};
        // A move is ignored while tracking is off, so it is switched on for every test here.
        ptt.tracking_moves.store(true);
    }
    // The user drags the bar's frame to x, y (784 × 76 at scale 1).
    void drag_to(std::int32_t x, std::int32_t y) { tavo::on_bar_moved(app, {{x, y, 784, 76}, 1.0}); }
    std::vector<HudPosition> stored() { return fake.settings().dictation.hudPositions; }
    std::size_t saved_lines() { return fake.lines_starting("dictation box moved; position saved for this screen").size(); }
};

TEST_F(BarDrags, TwoMovesInACalmSpellSaveOnce) {
    drag_to(300, 400);
    fake.advance(300ms);
    drag_to(100, 424);
    // Now 799 ms after the first move but 499 ms after the second, so the second move must have
    // restarted the wait.
    fake.advance(499ms);
    EXPECT_TRUE(stored().empty());
    fake.advance(1ms);
    // The stored x is the frame's left edge and y its bottom: 424 + 76 = 500.
    EXPECT_EQ(stored(), (std::vector<HudPosition>{{"screen@0,0", 100, 500}}));
    EXPECT_EQ(saved_lines(), 1u);
    // The anchor uses the right edge instead, 100 + 784 = 884.
    EXPECT_EQ(ptt.bar_anchor.get(), (tavo::BarAnchor{884, 500}));
    ASSERT_TRUE(fake.settings_file());
    EXPECT_NE(fake.settings_file()->find("\"screen@0,0\""), std::string::npos) << "stored through the apply step";

    // The same place again: nothing to apply, nothing logged.
    drag_to(100, 424);
    fake.advance(500ms);
    EXPECT_EQ(saved_lines(), 1u);
}

TEST_F(BarDrags, MovesThatAreNotTheUsersAreNotSaved) {
    // The placement that is 10 s old can match by distance alone, being 1 and 2 px away. The one
    // an hour ahead is far off and counts as young however slowly the test runs.
    struct Case {
        const char* what;
        bool tracking;
        std::optional<tavo::BarPlacement> placed;
        std::int32_t x, y;
    } cases[] = {
        {"tracking off", false, std::nullopt, 100, 424},
        {"within 2 px of the program's placement", true,
         tavo::BarPlacement{99, 426, std::chrono::steady_clock::now() - 10s}, 100, 424},
        {"younger than 250 ms", true, tavo::BarPlacement{900, 900, std::chrono::steady_clock::now() + 1h}, 100, 424},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ptt.tracking_moves.store(c.tracking);
        ptt.last_placement.set(c.placed);
        const auto moves = ptt.bar_moves.load();
        drag_to(c.x, c.y);
        fake.advance(600ms);
        // An unchanged counter shows that the move was turned away at once, not that its saving is
        // merely late.
        EXPECT_EQ(ptt.bar_moves.load(), moves);
        EXPECT_TRUE(stored().empty());
    }
}

TEST_F(BarDrags, ADragOffEveryMonitorSavesNothing) {
    drag_to(5000, 5000);
    fake.advance(600ms);
    EXPECT_TRUE(stored().empty());
}

TEST_F(BarDrags, TheFollowCheckWaitsForCalm) {
    const auto before = ptt.follow_generation.load();
    tavo::on_main_window_focused(app, true);
    EXPECT_TRUE(ptt.main_focused.load());
    tavo::on_main_window_resized(app);
    tavo::on_main_window_gone(app);
    EXPECT_FALSE(ptt.main_focused.load());
    // Each of the three events starts a new generation, which outdates the check of the one
    // before.
    EXPECT_EQ(ptt.follow_generation.load(), before + 3);
    fake.advance(250ms);  // only the last one's check runs; the check itself is not built yet
}

}  // namespace
