#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "dictation/key_events.h"
#include "fakes/fake_desktop.h"
#include "fakes/fake_framework.h"
#include "shell/app_state.h"
#include "shell/launch_actions.h"
#include "shell/process_values.h"

TEST(ProcessValues, ElapsedIsZeroUntilTheStartInstantIsSet) {
    EXPECT_EQ(tavo::elapsed_ms(), 0u);
    tavo::record_start_instant();
    auto first = *tavo::start_instant().get();
    tavo::record_start_instant();  // a second set keeps the first value
    EXPECT_EQ(*tavo::start_instant().get(), first);
}

TEST(ProcessValues, KeyEventsWithoutASinkAreDropped) {
    tavo::send_key_event(0);  // must not crash or block
    std::vector<int> seen;
    tavo::key_event_sink().set([&](tavo::PttKeyEvent e) { seen.push_back(e); });
    tavo::key_event_sink().set([](tavo::PttKeyEvent) { FAIL() << "second sink must be dropped"; });
    tavo::send_key_event(3);
    EXPECT_EQ(seen, std::vector<int>{3});
}

TEST(KeyEventChannel, KeepsOrderAcrossThreads) {
    tavo::KeyEventChannel channel;
    std::thread sender([&] {
        for (int i = 0; i < 200; ++i) channel.send(static_cast<tavo::PttKeyEvent>(i % 4));
    });
    for (int i = 0; i < 200; ++i) EXPECT_EQ(channel.receive(), i % 4);
    sender.join();
}

TEST(PasteBusy, TriggersWhileAPasteRunsAreIgnored) {
    fakes::FakeFramework fw;
    fakes::FakeDesktop desk;
    tavo::App app{&fw, &desk};
    fw.states().manage(std::make_unique<tavo::AppState>("settings.json", tavo::Settings{}));
    auto& shared = tavo::state<tavo::AppState>(app);
    shared.paste_busy.store(true);  // a paste is running
    std::vector<std::thread> triggers;
    for (int i = 0; i < 8; ++i) triggers.emplace_back([&] { tavo::paste_latest_note_start(app); });
    for (auto& t : triggers) t.join();
    // No worker was started, so nothing gave the flag back.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(shared.paste_busy.load());
}
