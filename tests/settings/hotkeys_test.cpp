#include "settings/hotkeys.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dictation/ptt_state.h"
#include "dictation/visit_state.h"
#include "fakes/fake_desktop.h"
#include "fakes/fake_framework.h"
#include "platform/delays.h"
#include "settings/hotkey_parse.h"
#include "settings/key_hook_state.h"
#include "settings/key_watch.h"
#include "settings/other_copy.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"

namespace tavo {
namespace {

using namespace std::chrono_literals;
using platform::WatchedKey;

platform::KeyCombination keys_of(const std::string& text) { return *parse_hotkey(text); }

struct HotkeyRegistration : ::testing::Test {
    // The key watch's thread lives on after the test body: the fakes are never freed.
    fakes::FakeFramework& fw = *new fakes::FakeFramework;
    fakes::FakeDesktop& desk = *new fakes::FakeDesktop;
    App app{&fw, &desk};
    std::mutex mutex;
    std::vector<std::string> lines;
    std::vector<PttKeyEvent> sent;

    void SetUp() override {
        platform::use_manual_delay_clock();
        set_diag_log_observer([this](std::string_view line) {
            std::lock_guard lock(mutex);
            lines.emplace_back(line);
        });
        key_event_sink().set([this](PttKeyEvent event) {
            std::lock_guard lock(mutex);
            sent.push_back(event);
        });
    }
    void TearDown() override {
        platform::stop_delays();
        set_diag_log_observer({});
    }

    // The shared records of a started program; `dictation` is the account's dictation flag.
    void start(Settings settings, bool dictation = true) {
        fw.states().manage(std::make_unique<AppState>("settings.json", settings));
        fw.states().manage(std::make_unique<PttState>());
        fw.states().manage(std::make_unique<VisitState>());
        state<PttState>(app).account.lock()->enabled = dictation;
    }
    std::vector<std::string> log_lines(std::string_view prefix) {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        for (const auto& line : lines)
            if (line.starts_with(prefix)) out.push_back(line);
        return out;
    }
    std::vector<PttKeyEvent> events() {
        std::lock_guard lock(mutex);
        return sent;
    }
    bool grabbed(const std::string& text) { return fw.shortcuts.id_of(keys_of(text)).has_value(); }
    std::vector<HotkeyRole> failed_roles() {
        std::vector<HotkeyRole> roles;
        for (const auto& failure : hotkey_failures()) roles.push_back(failure.role);
        return roles;
    }
};

Settings with_dictation_hotkey(std::string text) {
    Settings settings;
    settings.dictation.hotkey = std::move(text);
    return settings;
}

TEST_F(HotkeyRegistration, TextsThatCannotBeUsedChangeNothing) {
    start(Settings{});
    ASSERT_TRUE(register_hotkeys(app, Settings{}.hotkeys, Settings{}.emr));
    const auto grabs_before = fw.shortcuts.grabs.size();
    const int releases_before = fw.shortcuts.unregister_all_calls;

    struct Case {
        const char* open;
        const char* paste;
        bool emr_enabled;
        const char* emr;
        const char* error;
    };
    const Case cases[] = {
        {"Control+Alt+Q!", "Control+Alt+V", false, "Control+Alt+E", "Open hotkey \"Control+Alt+Q!\": unknown key \"Q!\""},
        {"Control+Alt+R", "", false, "Control+Alt+E", "Paste hotkey \"\": the hotkey is empty"},
        {"Control+Alt+R", "alt+ctrl+KeyR", false, "Control+Alt+E", "The two hotkeys must be different."},
        {"Control+Alt+R", "Control+Alt+V", true, "Control+Alt+",
         "Send to EMR hotkey \"Control+Alt+\": no key besides the modifiers"},
        {"Control+Alt+R", "Control+Alt+V", true, "ctrl+alt+v", "The Send to EMR hotkey must differ from the others."},
    };
    for (const Case& c : cases) {
        Hotkeys hotkeys{c.open, c.paste};
        EmrSettings emr;
        emr.enabled = c.emr_enabled;
        emr.hotkey = c.emr;
        auto result = register_hotkeys(app, hotkeys, emr);
        ASSERT_FALSE(result) << c.error;
        EXPECT_EQ(result.error(), c.error);
        EXPECT_EQ(fw.shortcuts.grabs.size(), grabs_before) << c.error;
        EXPECT_EQ(fw.shortcuts.unregister_all_calls, releases_before) << c.error;
    }

    // While Send to EMR is off its text is not looked at.
    EmrSettings off;
    off.hotkey = "!!";
    EXPECT_TRUE(register_hotkeys(app, Settings{}.hotkeys, off));
}

TEST_F(HotkeyRegistration, RefusedHotkeysAreLoggedAndTabledUntilTheyWorkAgain) {
    start(Settings{});
    fw.shortcuts.taken = {keys_of("Control+Alt+R"), keys_of("Control+Alt+V")};
    fw.shortcuts.missing = {keys_of("Control+Alt+E")};
    EmrSettings emr;
    emr.enabled = true;

    auto failures = register_hotkeys(app, Settings{}.hotkeys, emr);
    ASSERT_TRUE(failures);
    const std::vector<HotkeyFailure> expected{
        {"Control+Alt+R", "another application holds it", role_open, true},
        {"Control+Alt+V", "another application holds it", role_paste, true},
        {"Control+Alt+E", "the keyboard has no such key", role_send_to_emr, false},
    };
    EXPECT_EQ(*failures, expected);
    EXPECT_EQ(taken_count(*failures), 2u) << "a key the keyboard lacks is not another app's";
    EXPECT_EQ(log_lines("hotkey "), (std::vector<std::string>{
                                        "hotkey Control+Alt+R (Open TAVO) not available: another application holds it",
                                        "hotkey Control+Alt+V (Paste latest note) not available: another application holds it",
                                        "hotkey Control+Alt+E (Send to EMR) not available: the keyboard has no such key",
                                    }));
    EXPECT_EQ(failed_roles(), (std::vector<HotkeyRole>{0, 1, 2}));
    EXPECT_TRUE(grabbed("Control+Alt+H")) << "the others are registered all the same";

    fw.shortcuts.taken.clear();
    fw.shortcuts.missing.clear();
    failures = register_hotkeys(app, Settings{}.hotkeys, emr);
    ASSERT_TRUE(failures);
    EXPECT_TRUE(failures->empty());
    EXPECT_TRUE(failed_roles().empty());
    for (const char* text : {"Control+Alt+R", "Control+Alt+V", "Control+Alt+E", "Control+Alt+H"})
        EXPECT_TRUE(grabbed(text)) << text;
}

TEST_F(HotkeyRegistration, EachRoleIsGrabbedForWhatItNeeds) {
    start(with_dictation_hotkey("Control+Alt+D"));
    ASSERT_TRUE(register_hotkeys(app, Settings{}.hotkeys, Settings{}.emr));
    auto& ptt = state<PttState>(app);
    ASSERT_TRUE(ptt.ptt_shortcut.get());
    ASSERT_TRUE(ptt.box_shortcut.get());
    // Only the dictation key needs its release; the others hand the keyboard back at the press.
    EXPECT_FALSE(fw.shortcuts.grabs.at(ptt.ptt_shortcut.get()->id).press_only);
    EXPECT_TRUE(fw.shortcuts.grabs.at(ptt.box_shortcut.get()->id).press_only);
    EXPECT_TRUE(fw.shortcuts.grabs.at(*fw.shortcuts.id_of(keys_of("Control+Alt+R"))).press_only);
    EXPECT_FALSE(grabbed("Control+Alt+E")) << "Send to EMR is off";
    EXPECT_EQ(registered_hotkey(ptt.box_shortcut.get()->id), ptt.box_shortcut.get());
}

TEST_F(HotkeyRegistration, AWorkerRegistersThroughTheMainThread) {
    start(Settings{});
    std::optional<std::expected<std::vector<HotkeyFailure>, std::string>> result;
    std::thread worker([&] { result = register_hotkeys(app, Settings{}.hotkeys, Settings{}.emr); });
    while (!fw.run_posted()) std::this_thread::yield();
    worker.join();
    ASSERT_TRUE(result && *result);
    EXPECT_TRUE(grabbed("Control+Alt+R"));
    EXPECT_EQ(fw.shortcuts.calls_off_main, 0);
}

TEST_F(HotkeyRegistration, TheKeyWatchNotesRefusalsOfTheDictationKeyAndTheBox) {
    Settings settings = with_dictation_hotkey("Control+Alt+D");
    settings.dictation.hudHotkey = "Control+Alt+V";  // the paste hotkey's: this program holds it
    start(settings);
    fw.shortcuts.taken = {keys_of("Control+Alt+D")};
    fw.shortcuts.taken.push_back(keys_of("Control+Alt+R"));

    ASSERT_TRUE(register_hotkeys(app, settings.hotkeys, settings.emr));
    const std::vector<HotkeyFailure> expected{
        {"Control+Alt+R", "another application holds it", role_open, true},
        {"Control+Alt+D", "another application holds it", role_dictation, true},
        {"Control+Alt+V", "it is already used for another hotkey", role_dictation_box, false},
    };
    EXPECT_EQ(hotkey_failures(), expected);
    EXPECT_EQ(log_lines("push-to-talk hotkey"),
              std::vector<std::string>{"push-to-talk hotkey Control+Alt+D: another application holds it"});
    EXPECT_EQ(log_lines("dictation box hotkey"),
              std::vector<std::string>{"dictation box hotkey Control+Alt+V: it is already used for another hotkey"});
    EXPECT_TRUE(grabbed("Control+Alt+V")) << "the paste hotkey keeps its grab";

    // A text that does not parse is logged but noted as no refusal; a registration of the main
    // hotkeys that succeeds leaves the key watch's roles to the key watch.
    state<AppState>(app).settings.lock()->dictation.hotkey = "Control+Alt+";
    state<AppState>(app).settings.lock()->dictation.hudHotkey = "Control+Alt+H";
    fw.shortcuts.taken.clear();
    restart_key_watch(app);
    EXPECT_EQ(failed_roles(), (std::vector<HotkeyRole>{role_open}));
    EXPECT_EQ(log_lines("push-to-talk hotkey").back(), "push-to-talk hotkey Control+Alt+: no key besides the modifiers");
}

TEST_F(HotkeyRegistration, WithoutDictationOrVisitsNeitherDictationKeyNorBoxIsArmed) {
    start(with_dictation_hotkey("Control+Alt+D"), false);
    ASSERT_TRUE(register_hotkeys(app, Settings{}.hotkeys, Settings{}.emr));
    EXPECT_FALSE(grabbed("Control+Alt+D"));
    EXPECT_FALSE(grabbed("Control+Alt+H"));
    EXPECT_EQ(fw.shortcuts.grabs.size(), 2u);

    // Visit recording alone wants the key watch.
    state<VisitState>(app).visit_mode.store(true);
    restart_key_watch(app);
    EXPECT_TRUE(grabbed("Control+Alt+D"));
    EXPECT_TRUE(grabbed("Control+Alt+H"));
}

TEST_F(HotkeyRegistration, TheHookKeyRunsTheWatchOnItsOwnThread) {
    start(Settings{});  // the dictation key is Right Ctrl
    ASSERT_TRUE(register_hotkeys(app, Settings{}.hotkeys, Settings{}.emr));
    platform::KeyWatchClient* client = desk.watch.client();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(desk.watch.thread_name(), "ptt-key-hook");
    EXPECT_TRUE(hook_running().load());
    EXPECT_EQ(log_lines("push-to-talk key watch started").size(), 1u);

    // A second registration finds the watch running and starts no other.
    ASSERT_TRUE(register_hotkeys(app, Settings{}.hotkeys, Settings{}.emr));
    EXPECT_EQ(desk.watch.runs(), 1);

    client->keys_down_at_start({});
    dictation_recording().store(true);
    client->on_key(WatchedKey::RightCtrl, true);
    EXPECT_EQ(client->space_hold(), std::optional(WatchedKey::RightCtrl));
    EXPECT_TRUE(events().empty());
    platform::advance_delays(120ms);
    EXPECT_EQ(events(), (std::vector<PttKeyEvent>{0}));
    EXPECT_TRUE(client->on_held_space()) << "a Space while recording is kept from the application";
    client->on_key(WatchedKey::Space, false);
    client->on_key(WatchedKey::RightCtrl, false);
    EXPECT_EQ(events(), (std::vector<PttKeyEvent>{0, 3, 1}));
    EXPECT_EQ(client->space_hold(), std::nullopt);

    // Choosing the hook key again forgets a held press and wakes the watch to drop its Space hold.
    client->on_key(WatchedKey::RightCtrl, true);
    const int wakes = desk.watch.wakes();
    set_ptt_key(app, no_hook_key);
    EXPECT_GT(desk.watch.wakes(), wakes);
    EXPECT_EQ(client->space_hold(), std::nullopt);
    platform::advance_delays(120ms);
    client->on_key(WatchedKey::RightCtrl, false);
    EXPECT_EQ(events(), (std::vector<PttKeyEvent>{0, 3, 1}));
}

TEST_F(HotkeyRegistration, AWatchThatCannotBeginLeavesTheHookStopped) {
    desk.watch.refuse = "the display's XInput is older than 2.1";
    start(Settings{});
    ASSERT_TRUE(register_hotkeys(app, Settings{}.hotkeys, Settings{}.emr));
    for (int i = 0; i < 200 && log_lines("push-to-talk key watch stopped").empty(); ++i) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(log_lines("push-to-talk key watch stopped"),
              std::vector<std::string>{"push-to-talk key watch stopped: the display's XInput is older than 2.1"});
    EXPECT_FALSE(hook_running().load());
}

TEST_F(HotkeyRegistration, SetHotkeyFailuresReplacesOnlyTheRolesItIsGiven) {
    set_hotkey_failures({3, 4}, {{"A", "x", 4}, {"B", "y", 0}, {"C", "z", 4}});
    set_hotkey_failures({0}, {{"D", "w", 0}});
    EXPECT_EQ(hotkey_failures(), (std::vector<HotkeyFailure>{{"D", "w", 0}, {"C", "z", 4}}))
        << "failures of other roles are ignored, a later failure of a role wins";
    set_hotkey_failures({4}, {});
    EXPECT_EQ(hotkey_failures(), (std::vector<HotkeyFailure>{{"D", "w", 0}}));
}

TEST_F(HotkeyRegistration, AnotherCopyIsFoundAmongTheUsersProcesses) {
    desk.procs.own_pid = 10;
    struct Case {
        const char* path;
        std::optional<std::string> copy;
    };
    const Case cases[] = {
        {"/home/u/.local/share/app.tavo.desktop/versions/0.2.1/tavo-desktop", "TAVO Desktop"},
        {"/home/u/.local/share/app.tavo.desktop.staging/versions/0.2.1/tavo-desktop", "TAVO Desktop Staging"},
        {"/opt/STAGING/TAVO-Desktop", "TAVO Desktop Staging"},
        {"/usr/bin/tavo-desktop-helper", std::nullopt},
        {"/usr/bin/xtavo-desktop", std::nullopt},
        {"tavo-desktop", "TAVO Desktop"},
    };
    for (const Case& c : cases) {
        desk.procs.image_paths = {{10, "/opt/tavo-desktop"}, {11, c.path}};
        desk.process_ids.pids = {1, 10, 12, 11};  // 1 and 12 cannot be read
        EXPECT_EQ(find_other_copy(app), c.copy) << c.path;
    }
    desk.process_ids.pids = {10};
    EXPECT_EQ(find_other_copy(app), std::nullopt) << "the program never finds itself";
}

}  // namespace
}  // namespace tavo
