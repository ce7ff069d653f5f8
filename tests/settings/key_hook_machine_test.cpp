/*
 * Plays scripted key timelines to a KeyHookMachine on a simulated clock and compares what it
 * answers with a short text record. A timeline is a list of Step values; play feeds them to a
 * fresh machine, stands in for the timer that calls start_after_delay, and writes each answer down
 * in order. No real time passes, so results do not depend on the speed of the computer. Steps must
 * be listed in rising time order, because delays due by a step's time run before that step.
 */
#include "settings/key_hook_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tavo {
namespace {

using platform::WatchedKey;
using Time = KeyHookMachine::Time;

// One moment of a key timeline, in milliseconds from its start.
struct Step {
    // HeldSpace goes through held_space, whose answer says whether the key is swallowed. A Space
    // sent as Down goes through key instead, where it counts as another key and cannot be kept
    // back.
    enum Kind { Down, Up, HeldSpace, Recording, Forget, Hold } kind;
    int at;
    WatchedKey key = WatchedKey::RightCtrl;
};

Step down(int at, WatchedKey key = WatchedKey::RightCtrl) { return {Step::Down, at, key}; }
Step up(int at, WatchedKey key = WatchedKey::RightCtrl) { return {Step::Up, at, key}; }
Step held_space(int at) { return {Step::HeldSpace, at}; }
Step recording(int at) { return {Step::Recording, at}; }
Step forget(int at) { return {Step::Forget, at}; }  // the hook key chosen again
Step hold(int at) { return {Step::Hold, at}; }      // note whether the Space hold is wanted

// Plays a timeline with Right Ctrl as the hook key and runs each start delay when its 120 ms
// have passed. The record reads "0@120" for event 0 sent at 120 ms, "S@200" / "P@200" for a
// held Space kept or handed on, "H@50" / "h@50" for the Space hold wanted or not.
std::string play(const std::vector<Step>& timeline, std::vector<WatchedKey> seeded = {}) {
    KeyHookMachine machine;
    machine.set_hook_key(WatchedKey::RightCtrl);
    machine.seed(seeded);
    const Time zero{};
    bool is_recording = false;
    // Due time and generation, with the time first so that sorting brings the earliest to the
    // front. Entries are not cancelled on release: a stale delay is still delivered and the
    // machine has to ignore it by its generation. With presses at 0 and 100, the first delay fires
    // at 120 in the middle of the second press and must not start it.
    std::vector<std::pair<int, std::uint64_t>> timers;
    std::string record;
    auto note = [&](int at, const KeyHookMachine::Output& out) {
        for (PttKeyEvent event : out.events) record += std::to_string(event) + "@" + std::to_string(at) + " ";
        if (out.start_in) timers.emplace_back(at + int(ptt_start_delay.count()), *out.start_in);
    };
    auto run_timers_until = [&](int until) {
        std::ranges::sort(timers);
        while (!timers.empty() && timers.front().first <= until) {
            // Copied out and erased before note runs, because note can append to timers and move
            // its storage.
            auto [due, generation] = timers.front();
            timers.erase(timers.begin());
            note(due, machine.start_after_delay(generation));
        }
    };
    for (const Step& step : timeline) {
        // Delays come first, also those due at the very time of the step. For down(0), up(300)
        // this writes 0@120 before the release adds 1@300.
        run_timers_until(step.at);
        const Time now = zero + std::chrono::milliseconds(step.at);
        switch (step.kind) {
            case Step::Down: note(step.at, machine.key(step.key, true, now, is_recording)); break;
            case Step::Up: note(step.at, machine.key(step.key, false, now, is_recording)); break;
            case Step::HeldSpace: {
                auto out = machine.held_space(now, is_recording);
                note(step.at, out);
                record += (out.swallow ? "S@" : "P@") + std::to_string(step.at) + " ";
                break;
            }
            // Only the flag changes; the machine learns of it with the next key or held_space
            // call.
            case Step::Recording: is_recording = true; break;
            case Step::Forget: machine.set_hook_key(WatchedKey::RightCtrl); break;
            case Step::Hold: record += (machine.space_hold_wanted() ? "H@" : "h@") + std::to_string(step.at) + " "; break;
        }
    }
    // Runs the delays still waiting after the last step, so that a late start would show in the
    // record. For down(0), up(50) the delay due at 120 fires here and must add nothing.
    run_timers_until(1'000'000);
    // Entries end in a space; the last one is dropped to match the expected strings. An empty
    // record has nothing to drop, and pop_back on it would be undefined.
    if (!record.empty()) record.pop_back();
    return record;
}

TEST(KeyHookMachine, TurnsKeyTimelinesIntoPushToTalkEvents) {
    const auto C = WatchedKey::Other;
    struct Case {
        const char* name;
        std::vector<Step> timeline;
        std::string events;
    };
    // In the records 0 is the start, 1 the release, 2 another key and 3 the pause by Space. The
    // start waits for its 120 ms unless a release, or a Space while recording, brings it forward,
    // as in 0@50 1@50. Where recording begins at 150, the 300 ms count from the press at 0: Space
    // at 250 is passed on as another key, Space at 350 pauses.
    const Case cases[] = {
        {"held past the delay: start, then release", {down(0), up(300)}, "0@120 1@300"},
        {"a tap before the delay: start and release together", {down(0), up(50)}, "0@50 1@50"},
        {"auto-repeat of the hook key sends nothing more", {down(0), down(600), down(640), up(700)}, "0@120 1@700"},
        {"another key after the start", {down(0), down(200, C), up(210, C), up(300)}, "0@120 2@200 1@300"},
        {"another key before the start: never starts", {down(0), down(50, C), up(60, C), up(300)}, ""},
        {"a chord at the press: nothing at press or release",
         {down(0, WatchedKey::LeftShift), down(10), up(200), up(250, WatchedKey::LeftShift)},
         ""},
        {"a modifier after the start counts as another key",
         {down(0), down(200, WatchedKey::LeftAlt), up(210, WatchedKey::LeftAlt), up(300)},
         "0@120 2@200 1@300"},
        {"a modifier let go before the press is no chord",
         {down(0, WatchedKey::LeftShift), up(5, WatchedKey::LeftShift), down(10), up(200)},
         "0@130 1@200"},
        {"the lone release of a key never pressed", {up(0), up(40)}, ""},
        {"a forgotten press neither starts nor releases", {down(0), forget(50), up(100)}, ""},
        {"a start delay of an earlier press does nothing",
         {down(0), up(50), down(100), up(130)},
         "0@50 1@50 0@130 1@130"},
        {"Space while recording pauses and keeps its repeats",
         {recording(0), down(0), held_space(200), held_space(700), up(750, WatchedKey::Space), up(900)},
         "0@120 3@200 S@200 S@700 1@900"},
        {"Space before the start while recording: start, then Space",
         {recording(0), down(0), held_space(50), up(300)},
         "0@50 3@50 S@50 1@300"},
        {"Space while not recording is another key and goes through",
         {down(0), held_space(200), up(210, WatchedKey::Space), up(300)},
         "0@120 2@200 P@200 1@300"},
        {"Space before the start while not recording: the press never starts",
         {down(0), held_space(50), up(60, WatchedKey::Space), up(300)},
         "P@50"},
        {"a press that began before recording pauses only after 300 ms",
         {down(0), recording(150), held_space(250), up(260, WatchedKey::Space), held_space(350),
          up(360, WatchedKey::Space), up(500)},
         "0@120 2@250 P@250 3@350 S@350 1@500"},
        {"a Space the watch cannot keep never pauses",
         {recording(0), down(0), down(200, WatchedKey::Space), up(210, WatchedKey::Space), up(300)},
         "0@120 2@200 1@300"},
        {"the Space hold is wanted only while the press is clean",
         {hold(0), down(0), hold(1), down(50, C), hold(51), up(100), hold(101), down(200), hold(201), up(400), hold(401)},
         "h@0 H@1 h@51 h@101 H@201 0@320 1@400 h@401"},
    };
    for (const Case& c : cases) EXPECT_EQ(play(c.timeline), c.events) << c.name;
}

TEST(KeyHookMachine, KeysDownAtTheStartMakeAChord) {
    // Left Ctrl was already down without a press event in the timeline, yet it makes the hook
    // press a chord, so neither a start nor a release is sent.
    EXPECT_EQ(play({down(0), up(200)}, {WatchedKey::LeftCtrl}), "");
    // The hook key itself down at the start is no chord for the next press.
    EXPECT_EQ(play({up(0), down(10), up(200)}, {WatchedKey::RightCtrl}), "0@130 1@200");
}

TEST(KeyHookMachine, WithoutAHookKeyEveryKeyPasses) {
    KeyHookMachine machine;
    const Time now{};
    auto pressed = machine.key(WatchedKey::RightCtrl, true, now, true);
    // Recording is on and Space comes 200 ms after the press, which with a hook key set would
    // pause and be swallowed. Only the missing hook key explains the different answer.
    auto space = machine.held_space(now + std::chrono::milliseconds(200), true);
    EXPECT_TRUE(pressed.events.empty());
    EXPECT_FALSE(pressed.start_in);
    EXPECT_FALSE(space.swallow);
    EXPECT_FALSE(machine.space_hold_wanted());
}

}  // namespace
}  // namespace tavo
