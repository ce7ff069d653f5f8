// Events from native code to pages: each view goes whole, as JSON, to its own window only;
// the settings change goes to every window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assist/assist_view_json.h"
#include "command_test_support.h"
#include "dictation/hud_json.h"
#include "emr/review_json.h"
#include "shell/settings_changed.h"

namespace tavo {
namespace {

using Events = test::CommandFixture;

std::vector<std::string> described(const std::vector<fakes::FakeFramework::Event>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.window + " " + e.event + " " + (e.payload_json == "null" ? "null" : "view"));
    return out;
}

TEST_F(Events, ViewsGoToTheirWindowAndSettingsToAll) {
    start();
    open_windows();
    EmrReview review;
    review.phase = "choose";
    emit_emr_state(app, review);
    AssistView view;
    view.phase = "pick";
    emit_assist_view(app, view);
    HudState hud;
    hud.phase = "ready";
    emit_hud_state(app, hud);
    emit_settings_changed(app);

    EXPECT_EQ(described(fw.events()),
              (std::vector<std::string>{
                  "emr-review emr-state view", "emr-assist assist-state view", "ptt-hud ptt-hud view",
                  "dictation-guide tavo-settings null", "emr-assist tavo-settings null", "emr-review tavo-settings null",
                  "main tavo-settings null", "ptt-hud tavo-settings null", "settings tavo-settings null"}));
    EXPECT_EQ(fw.events()[0].payload_json, emr_review_json(review).dump());
    EXPECT_EQ(fw.events()[1].payload_json, assist_view_json(view).dump());
    EXPECT_EQ(fw.events()[2].payload_json, hud_state_json(hud).dump());
    EXPECT_EQ(nlohmann::json::parse(fw.events()[2].payload_json)["phase"], "ready");
}

TEST_F(Events, AMissingWindowDropsItsView) {
    start();
    emit_emr_state(app, EmrReview{});
    emit_hud_state(app, HudState{});
    EXPECT_TRUE(fw.events().empty());
}

}  // namespace
}  // namespace tavo
