#include <gtest/gtest.h>

#include <chrono>

#include "dictation/hud_json.h"
#include "dictation/ptt_clock.h"
#include "dictation/ptt_state_setup.h"

namespace {

TEST(PttStateStart, ValuesFromTheSettingsReadAtStart) {
    const auto base = std::chrono::steady_clock::now();
    struct Case {
        tavo::DictationMode mode;
        tavo::DictationKind kind;
        bool toggle;
        const char* kind_text;
    } cases[] = {
        {tavo::DictationMode::Hold, tavo::DictationKind::Clinical, false, "clinical"},
        {tavo::DictationMode::Toggle, tavo::DictationKind::Radiology, true, "radiology"},
    };
    for (const Case& c : cases) {
        tavo::Settings settings;
        settings.dictation.mode = c.mode;
        settings.dictation.kind = c.kind;
        auto ptt = tavo::make_ptt_state(settings, base);
        EXPECT_EQ(ptt->key_session.lock()->toggle, c.toggle);
        EXPECT_EQ(ptt->hud.lock()->kind, c.kind_text) << "a clinical user must not start on radiology";
        EXPECT_EQ(ptt->clock_base, base);
        EXPECT_EQ(ptt->bar_height.get(), 76);
        EXPECT_EQ(ptt->bar_width.get(), 784);
        EXPECT_EQ(ptt->pill_height.get(), 76);
        EXPECT_FALSE(ptt->hud.lock()->visible);
        EXPECT_EQ(ptt->key_session.lock()->status, tavo::KeySessionStatus::Idle);
        EXPECT_EQ(ptt->bar_generation.load(), 0u);
        EXPECT_FALSE(ptt->bar_anchor.get());
    }
}

TEST(PttClock, CountsFromTheBase) {
    const auto base = std::chrono::steady_clock::now();
    tavo::PttState ptt(base);
    EXPECT_EQ(tavo::ptt_clock_ms(ptt, base), 0u);
    EXPECT_EQ(tavo::ptt_clock_ms(ptt, base + std::chrono::microseconds(2999)), 2u);
    EXPECT_EQ(tavo::ptt_clock_ms(ptt, base + std::chrono::hours(30)), 108000000u);
    EXPECT_EQ(tavo::ptt_clock_ms(ptt, base - std::chrono::seconds(1)), 0u);
    // The wall clock is past 2024-01-01 on any machine that builds this.
    EXPECT_GT(tavo::now_unix_ms(), 1704067200000u);
}

TEST(HudStateJson, KeysInTheirOrder) {
    tavo::HudState hud;
    hud.visible = true;
    hud.phase = "ready";
    hud.template_ = tavo::TemplateRef{"t1", "CT", tavo::DictationKind::Radiology};
    hud.startedAt = 1700000000000;
    hud.templates = {{"c1", "Note", tavo::DictationKind::Clinical}};
    hud.kind = "clinical";
    hud.actions = {"guide"};
    hud.visit.microphones = {{"m", "Mic"}};
    hud.visit.noteLanguage = 3;
    hud.microphone = "m";
    hud.diff = {{"a", "added"}};
    nlohmann::ordered_json out;
    tavo::write_hud_state(out, hud);
    EXPECT_EQ(out.dump(),
              R"({"maintenance":false,"visible":true,"phase":"ready","tone":"","title":"","detail":"",)"
              R"("template":{"id":"t1","name":"CT","kind":"radiology"},"byVoice":false,"startedAt":1700000000000,)"
              R"("elapsedMs":0,"paused":false,"minimized":false,"latched":false,"canOpen":false,"keyLabel":"",)"
              R"("hold":false,"templates":[{"id":"c1","name":"Note","kind":"clinical"}],"kind":"clinical",)"
              R"("actions":["guide"],"bar":"","bars":false,"wide":false,"visit":{"loaded":false,"signedIn":false,)"
              R"("templates":[],"template":null,"microphones":[{"id":"m","label":"Mic"}],"microphone":null,)"
              R"("noteLanguages":[],"noteLanguage":3,"consent":false,"consented":false,"elapsedMs":0,)"
              R"("runningSince":null,"paused":false,"locked":false,"verifyCount":0,"audio":"","audioSupport":null,)"
              R"("audioNotice":null,"locale":null},"microphones":[],"microphone":"m","micDefault":null,)"
              R"("style":"","diff":[{"text":"a","kind":"added"}]})");
    EXPECT_EQ(tavo::hud_state_json(hud), out) << "the event and the reply share the one writer";
}

}  // namespace
