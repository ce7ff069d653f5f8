// The clipboard and keystroke primitives against the fakes: chords on the main thread and
// never late, the chord error rules, the key wait, the capture of the user's clipboard and
// the paste primitive's restore.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "emr/clipboard.h"
#include "emr/clipboard_paste.h"
#include "emr/paste_keys.h"
#include "paste_fixture.h"

namespace paste_test {
namespace {

using Item = platform::ClipboardItem;
using Items = std::vector<Item>;
using Outcome = std::expected<void, std::string>;

const Item hint{"x-kde-passwordManagerHint", "secret"};

struct Primitives : PasteFixture {
    // Runs `work` on a worker thread while this (the main) thread serves the posted work.
    void as_worker(const std::function<void()>& work) {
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

TEST_F(Primitives, ChordsRunOnTheMainThread) {
    Outcome sent;
    as_worker([&] { sent = tavo::send_paste_keys(app, 30s); });
    ASSERT_TRUE(sent.has_value()) << sent.error();
    auto events = desk.keys.events_with_threads();
    ASSERT_EQ(events.size(), 5u);
    for (const auto& e : events) EXPECT_EQ(e.thread, std::this_thread::get_id()) << e.what;
}

TEST_F(Primitives, AChordPastItsDeadlineIsNeverPressed) {
    Outcome paste;
    Outcome undo;
    std::thread worker([&] {
        paste = tavo::send_paste_keys(app, 20ms);
        undo = tavo::press_key_on_main(app, tavo::PressKey::Undo, 20ms);
    });
    worker.join();  // nobody served the main thread meanwhile
    ASSERT_FALSE(paste.has_value());
    EXPECT_EQ(paste.error(), "Paste timed out");
    ASSERT_FALSE(undo.has_value());
    EXPECT_EQ(undo.error(), "Key press timed out");

    fw.run_posted();  // the main thread frees up later
    EXPECT_TRUE(desk.keys.events().empty()) << "a late chord would land in whatever window is in front";
}

TEST_F(Primitives, AMainThreadThatTakesNoWorkTimesOut) {
    fw.refuse_posts = true;
    Outcome sent;
    std::thread worker([&] { sent = tavo::send_paste_keys(app, 20ms); });
    worker.join();
    ASSERT_FALSE(sent.has_value());
    EXPECT_EQ(sent.error(), "Paste timed out");
}

TEST_F(Primitives, ChordErrorRules) {
    using platform::SimKey;
    struct Case {
        const char* name;
        std::function<Outcome(platform::Input&)> worker;
        std::optional<SimKey> failing;
        bool release_only;
        std::vector<std::string> events;
        std::optional<std::string> error;
    };
    const std::vector<Case> cases = {
        {"ctrl+v", tavo::ctrl_v_worker, {}, false, {"Control down", "V down", "V up", "Control up", "end"}, {}},
        {"undo", [](auto& in) { return tavo::press_key_worker(in, tavo::PressKey::Undo); }, {}, false,
         {"Control down", "Z down", "Z up", "Control up", "end"}, {}},
        {"copy", [](auto& in) { return tavo::press_key_worker(in, tavo::PressKey::Copy); }, {}, false,
         {"Control down", "C down", "C up", "Control up", "end"}, {}},
        {"delete alone", [](auto& in) { return tavo::press_key_worker(in, tavo::PressKey::Delete); }, {}, false,
         {"Delete down", "Delete up", "end"}, {}},
        {"control cannot be pressed: nothing else is", tavo::ctrl_v_worker, SimKey::Control, false, {"end"},
         "Keyboard simulation failed: no key code"},
        {"middle key fails: control is still released", tavo::ctrl_v_worker, SimKey::V, false,
         {"Control down", "Control up", "end"}, "Keyboard simulation failed: no key code"},
        {"control release error wins", tavo::ctrl_v_worker, SimKey::Control, true,
         {"Control down", "V down", "V up", "end"}, "Keyboard simulation failed: no key code"},
        {"ctrl+end keeps the simulation's own text", tavo::ctrl_end_worker, SimKey::End, false,
         {"Control down", "Control up", "end"}, "no key code"},
        {"ctrl+home", tavo::ctrl_home_worker, {}, false, {"Control down", "Home down", "Home up", "Control up", "end"},
         {}},
    };
    for (const auto& c : cases) {
        fakes::FakeInput input;
        input.failing_key = c.failing;
        input.fail_release_only = c.release_only;
        input.key_error = "no key code";
        Outcome result = c.worker(input);
        EXPECT_EQ(input.events(), c.events) << c.name;
        EXPECT_EQ(result.has_value(), !c.error) << c.name;
        if (c.error && !result) {
            EXPECT_EQ(result.error(), *c.error) << c.name;
        }
        EXPECT_EQ(input.simulations(), 1) << c.name << ": one fresh simulation per chord";
    }
}

TEST_F(Primitives, ClickRoundsHalvesAwayFromZero) {
    struct Case {
        double x, y;
        std::string event;
    };
    for (const auto& c : std::vector<Case>{{10.5, 20.4, "click 11,20"}, {-0.5, 2.5, "click -1,3"}, {99.49, 0, "click 99,0"}}) {
        fakes::FakeInput input;
        ASSERT_TRUE(tavo::click_worker(input, c.x, c.y));
        EXPECT_EQ(input.events(), (std::vector<std::string>{c.event, "end"}));
    }
    fakes::FakeInput blank;
    blank.click_error = "could not get the dimensions of the screen";
    auto failed = tavo::click_worker(blank, 1, 1);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "could not get the dimensions of the screen");
    EXPECT_FALSE(tavo::click_worker(blank, std::nan(""), 1));
}

TEST(HotkeyMainKeys, ModifiersAreLeftOut) {
    struct Case {
        const char* hotkey;
        std::vector<std::string> keys;
    };
    const std::vector<Case> cases = {
        {"Control+Alt+V", {"V"}},
        {"CommandOrControl+Shift+KeyP", {"KeyP"}},
        {"Super+F5", {"F5"}},
        {"Alt + Space", {"Space"}},
        {"Control+Alt", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(tavo::hotkey_main_keys(c.hotkey), c.keys) << c.hotkey;
}

TEST_F(Primitives, WaitModifiersUp) {
    struct Case {
        const char* name;
        std::deque<bool> script;
        bool held_after;
        bool up;
    };
    const std::vector<Case> cases = {
        {"all up at once", {}, false, true},
        {"released after a few polls", {true, true, true, true}, false, true},
        {"held past 2.5 s", {}, true, false},
    };
    const std::vector<std::string> keys{"V"};
    for (const auto& c : cases) {
        desk.keys.held_script = c.script;
        desk.keys.held_after_script = c.held_after;
        auto started = clock.now();
        EXPECT_EQ(tavo::wait_modifiers_up(app, keys), c.up) << c.name;
        if (c.up) {
            EXPECT_LE(clock.now() - started, 2500ms) << c.name;
        } else {
            EXPECT_GT(clock.now() - started, 2500ms) << c.name;
        }
    }
    for (const auto& asked : desk.keys.held_queries()) EXPECT_EQ(asked, keys);
}

// Fills press Ctrl+V and clicks only with every key up: Shift down would turn a click into a
// selection. The keys are looked at once more on the main thread, right before the press.
TEST_F(Primitives, AChordThatWaitsForTheKeysIsRefusedWhileTheyStayHeld) {
    struct Case {
        const char* name;
        std::deque<bool> script;  // answers to the key-state reads, in order
        bool held_after;
        bool pressed;
    };
    const std::vector<Case> cases = {
        {"keys up", {}, false, true},
        {"held until the deadline", {}, true, false},
        {"released for the wait, down again when the chord runs", {false}, true, false},
    };
    const tavo::ChordChecks checks{.keys_up = true, .hotkey_keys = {"V"}};
    for (const auto& c : cases) {
        desk.keys.held_script = c.script;
        desk.keys.held_after_script = c.held_after;
        const auto before = desk.keys.simulations();
        Outcome sent;
        as_worker([&] { sent = tavo::run_input_on_main(app, 30s, "Paste timed out", tavo::ctrl_v_worker, checks); });
        if (c.pressed) {
            EXPECT_TRUE(sent.has_value()) << c.name;
            EXPECT_EQ(desk.keys.simulations(), before + 1) << c.name;
        } else {
            ASSERT_FALSE(sent.has_value()) << c.name;
            EXPECT_EQ(sent.error(), tavo::keys_held_text) << c.name;
            EXPECT_EQ(desk.keys.simulations(), before) << c.name << ": nothing may be pressed";
        }
    }
}

TEST_F(Primitives, WritesAreMarkedAndRestoresAreNot) {
    ASSERT_TRUE(tavo::set_clipboard_text(app, "secret note"));
    EXPECT_EQ(desk.clip.contents(), (Items{{"text/plain", "secret note"}, hint}));

    auto sequence = tavo::set_clipboard_html(app, "note", "<b>note</b>");
    ASSERT_TRUE(sequence);
    EXPECT_EQ(desk.clip.contents(), (Items{{"text/plain", "note"}, {"text/html", "<b>note</b>"}, hint}));
    EXPECT_EQ(*sequence, desk.clip.change_count());

    tavo::restore_clipboard(app, std::string("mine"));
    EXPECT_EQ(desk.clip.contents(), (Items{{"text/plain", "mine"}}));
    tavo::restore_clipboard(app, std::nullopt);
    EXPECT_TRUE(desk.clip.contents().empty());
    EXPECT_EQ(desk.clip.clears(), 1) << "emptied, not filled with an empty text";

    desk.clip.write_error = "held by another party";
    auto refused = tavo::set_clipboard_text(app, "x");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Clipboard unavailable: held by another party");
}

TEST_F(Primitives, SavedClipboardFromAWorkerIsReadOnTheMainThread) {
    const std::string long_text(tavo::max_clipboard_text_chars + 1, 'x');
    desk.clip.copy_elsewhere({{"text/plain", long_text},
                              {"text/html", "<i>x</i>"},
                              {"application/x-other", "skipped"},
                              {"text/uri-list", "file:///tmp/a"}});
    tavo::SavedClipboard saved;
    as_worker([&] { saved = tavo::save_clipboard(app); });

    EXPECT_FALSE(saved.text) << "a text over the cap counts as none";
    EXPECT_EQ(saved.items, (Items{{"text/plain", long_text}, {"text/html", "<i>x</i>"}, {"text/uri-list", "file:///tmp/a"}}));
    EXPECT_EQ(desk.clip.calls_off_main(), 0);

    desk.clip.copy_text_elsewhere(std::string(tavo::max_clipboard_text_chars, 'y'));
    EXPECT_TRUE(tavo::save_clipboard(app).text) << "exactly at the cap is kept";
}

TEST(CaptureClipboardTypes, StopsAtTheFirstTypeThatDoesNotArrive) {
    std::vector<std::string> asked;
    const std::vector<std::string> offered = {"text/plain", "text/html", "image/png", "text/uri-list"};
    auto captured = tavo::capture_clipboard_types(offered, [&](const std::string& mime) {
        asked.push_back(mime);
        using Read = std::optional<std::optional<std::string>>;
        if (mime == "image/png") return Read{};  // still waiting at the deadline
        return Read{std::optional<std::string>("bytes of " + mime)};
    });
    EXPECT_EQ(captured, (Items{{"text/html", "bytes of text/html"}}));
    EXPECT_EQ(asked, (std::vector<std::string>{"text/html", "image/png"}));

    auto oversized = tavo::capture_clipboard_types({"image/png", "text/uri-list"}, [](const std::string& mime) {
        std::string bytes = mime == "image/png" ? std::string((32u << 20) + 1, 'p') : "file:///a";
        return std::optional<std::optional<std::string>>(std::optional<std::string>(bytes));
    });
    EXPECT_EQ(oversized, (Items{{"text/uri-list", "file:///a"}})) << "a type over its cap is left out, the rest kept";
}

TEST_F(Primitives, ClipboardPaste) {
    struct Case {
        const char* name;
        Items before;
        std::function<void(PasteFixture&)> arrange;
        std::optional<tavo::CopyReason> outcome;
        Items after;
    };
    const Items users = {{"text/plain", "mine"}, {"image/png", "P"}};
    const Items pasted = {{"text/plain", "dictated"}, hint};
    const std::vector<Case> cases = {
        {"pasted, the user's clipboard back", users, [](auto&) {}, std::nullopt, users},
        {"an empty clipboard is emptied again", {}, [](auto&) {}, std::nullopt, {}},
        {"a copy during the delay is kept", users,
         [](PasteFixture& f) {
             f.clock.on_sleep = [&f](std::chrono::milliseconds d) {
                 if (d == 250ms) f.desk.clip.copy_text_elsewhere("newer");
             };
         },
         std::nullopt, {{"text/plain", "newer"}}},
        {"keys held", users, [](PasteFixture& f) { f.desk.keys.held_after_script = true; }, tavo::CopyReason::KeysHeld,
         pasted},
        {"keys fail", users, [](PasteFixture& f) { f.desk.keys.failing_key = platform::SimKey::V; },
         tavo::CopyReason::PasteFailed, pasted},
        {"clipboard refuses", users, [](PasteFixture& f) { f.desk.clip.write_error = "no"; },
         tavo::CopyReason::PasteFailed, users},
    };
    for (const auto& c : cases) {
        desk.clip.write_error.reset();
        desk.keys.failing_key.reset();
        desk.keys.held_after_script = false;
        clock.on_sleep = nullptr;
        desk.clip.copy_elsewhere(c.before);
        c.arrange(*this);
        EXPECT_EQ(tavo::clipboard_paste(app, "dictated", 250ms), c.outcome) << c.name;
        EXPECT_EQ(desk.clip.contents(), c.after) << c.name;
    }
}

}  // namespace
}  // namespace paste_test
