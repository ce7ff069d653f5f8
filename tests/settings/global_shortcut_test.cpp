#include "settings/global_shortcut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "dictation/visit_state.h"
#include "fakes/fake_desktop.h"
#include "fakes/fake_framework.h"
#include "platform/delays.h"
#include "settings/hotkey_parse.h"
#include "settings/hotkeys.h"
#include "shell/app_state.h"
#include "shell/process_values.h"

namespace tavo {
namespace {

using platform::ShortcutState;

GlobalShortcut shortcut(const char* text, platform::ShortcutId id) {
    auto keys = *parse_hotkey(text);
    return {keys.modifiers, keys.key, id};
}

TEST(ShortcutAction, PicksTheRoleOfEachPressAndRelease) {
    using A = ShortcutAction;
    Settings on;
    on.emr.enabled = true;
    const Settings off;
    const GlobalShortcut box = shortcut("Control+Alt+H", 5);
    const GlobalShortcut dictation = shortcut("Control+Alt+D", 4);
    struct Case {
        const char* name;
        GlobalShortcut pressed;
        bool press;
        const Settings& settings;
        A action;
    };
    const Case cases[] = {
        {"box press", box, true, off, A::ToggleBar},
        {"box release is ignored", box, false, off, A::None},
        {"dictation press", dictation, true, off, A::DictationPress},
        {"dictation release", dictation, false, off, A::DictationRelease},
        {"the same keys under another registration are not the dictation key", shortcut("Control+Alt+D", 9), true,
         off, A::None},
        {"Send to EMR while on", shortcut("Control+Alt+E", 3), true, on, A::SendToEmr},
        {"Send to EMR while off is not even compared", shortcut("Control+Alt+E", 3), true, off, A::None},
        {"Send to EMR release", shortcut("Control+Alt+E", 3), false, on, A::None},
        {"paste", shortcut("Control+Alt+V", 2), true, off, A::Paste},
        {"paste release", shortcut("Control+Alt+V", 2), false, off, A::None},
        {"open", shortcut("alt+ctrl+KeyR", 1), true, off, A::ToggleMain},
        {"open release", shortcut("Control+Alt+R", 1), false, off, A::None},
        {"a combination of no role", shortcut("Control+Alt+Q", 7), true, on, A::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shortcut_action(c.pressed, c.press, box, dictation, c.settings), c.action) << c.name;

    // The box wins a tie with another role's combination.
    const GlobalShortcut box_on_paste = shortcut("Control+Alt+V", 6);
    EXPECT_EQ(shortcut_action(box_on_paste, true, box_on_paste, dictation, off), A::ToggleBar);
    EXPECT_EQ(shortcut_action(box_on_paste, false, box_on_paste, dictation, off), A::None);
    // Texts that no longer parse match nothing.
    Settings broken;
    broken.hotkeys.paste = "Control+Alt+";
    EXPECT_EQ(shortcut_action(shortcut("Control+Alt+V", 2), true, std::nullopt, std::nullopt, broken), A::None);
}

struct GlobalShortcutHandler : ::testing::Test {
    // The key watch's thread lives on after the test body: the fakes are never freed.
    fakes::FakeFramework& fw = *new fakes::FakeFramework;
    fakes::FakeDesktop& desk = *new fakes::FakeDesktop;
    App app{&fw, &desk};
    std::mutex mutex;
    std::vector<PttKeyEvent> sent;

    void SetUp() override {
        platform::use_manual_delay_clock();
        key_event_sink().set([this](PttKeyEvent event) {
            std::lock_guard lock(mutex);
            sent.push_back(event);
        });
        Settings settings;
        settings.dictation.hotkey = "Control+Alt+D";
        fw.states().manage(std::make_unique<AppState>("settings.json", settings));
        fw.states().manage(std::make_unique<PttState>());
        fw.states().manage(std::make_unique<VisitState>());
        state<PttState>(app).account.lock()->enabled = true;
        install_global_shortcut_handler(app);
        ASSERT_TRUE(register_hotkeys(app, settings.hotkeys, settings.emr));
    }
    void TearDown() override { platform::stop_delays(); }

    void play(const char* text, ShortcutState state) { ASSERT_TRUE(fw.shortcuts.play(*parse_hotkey(text), state)) << text; }
    void make_main(bool visible) {
        platform::WindowSpec spec;
        spec.label = "main";
        spec.visible = visible;
        ASSERT_TRUE(fw.create_window(spec));
    }
};

TEST_F(GlobalShortcutHandler, DictationKeyEventsKeepTheirOrder) {
    // Quick taps: every release comes after its own start, and nothing is lost.
    for (int i = 0; i < 50; ++i) {
        play("Control+Alt+D", ShortcutState::Pressed);
        play("Control+Alt+D", ShortcutState::Released);
    }
    std::vector<PttKeyEvent> expected;
    for (int i = 0; i < 50; ++i) expected.insert(expected.end(), {0, 1});
    std::lock_guard lock(mutex);
    EXPECT_EQ(sent, expected);
}

TEST_F(GlobalShortcutHandler, TheOpenHotkeyHidesAVisibleMainWindowAndShowsAHiddenOne) {
    make_main(true);
    play("Control+Alt+R", ShortcutState::Pressed);
    EXPECT_FALSE(*fw.window_visible("main")) << "hidden at the press";
    play("Control+Alt+R", ShortcutState::Released);
    EXPECT_TRUE(fw.ops.log().empty()) << "the release does nothing";

    play("Control+Alt+R", ShortcutState::Pressed);
    auto log = fw.ops.log();
    EXPECT_NE(std::ranges::find(log, "show main"), log.end()) << "shown again at the next press";
}

TEST_F(GlobalShortcutHandler, AVisibilityQuestionThatFailsShowsTheMainWindow) {
    make_main(true);
    fw.fail_visibility = true;
    play("Control+Alt+R", ShortcutState::Pressed);
    fw.fail_visibility = false;
    EXPECT_TRUE(*fw.window_visible("main")) << "not hidden";
    auto log = fw.ops.log();
    EXPECT_NE(std::ranges::find(log, "show main"), log.end());
}

}  // namespace
}  // namespace tavo
