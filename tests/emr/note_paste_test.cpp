// One press of the paste hotkey against the fakes: what is written, pressed and put back,
// the status of each ending, and the busy flag given back before that status.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "emr/note_paste.h"
#include "emr/paste_lock.h"
#include "emr/received_note.h"
#include "paste_fixture.h"

namespace paste_test {
namespace {

using Item = platform::ClipboardItem;
using Items = std::vector<Item>;

const Item hint{"x-kde-passwordManagerHint", "secret"};
const std::vector<std::string> ctrl_v = {"Control down", "V down", "V up", "Control up", "end"};

struct NotePaste : PasteFixture {
    // What receive_note stores: the note's own text as its clipboard text when the bridge
    // copied it, else whatever the clipboard holds on arrival.
    void receive(const std::string& text, std::optional<std::string> html, bool via_clipboard) {
        auto on_clipboard = via_clipboard ? std::optional<std::string>(text) : desk.clip.item("text/plain");
        auto slot = shared->received_note.lock();
        tavo::store_received_note(*slot, text, html, false, on_clipboard, clock.now());
    }

    void press() {
        shared->paste_busy.store(true);
        tavo::paste_received_note(app);
        EXPECT_FALSE(shared->paste_busy.load());
        auto all = statuses();
        ASSERT_FALSE(all.empty());
        EXPECT_FALSE(all.back().busy_when_set) << "the busy flag is given back before the status";
    }

    tavo::ReceivedNote slot() { return shared->received_note.get(); }
};

TEST_F(NotePaste, NothingToPaste) {
    press();
    EXPECT_EQ(last_status(), "Copy a note in TAVO first");
    EXPECT_TRUE(desk.clip.writes().empty());
    EXPECT_EQ(desk.keys.simulations(), 0);
}

TEST_F(NotePaste, APressWhileAFillHasTheClipboardTouchesNothing) {
    receive("Plan: rest", std::nullopt, false);
    std::promise<void> taken;
    std::promise<void> done;
    std::thread fill([&] {
        auto lock = tavo::take_paste_lock(app);
        taken.set_value();
        done.get_future().wait();
    });
    taken.get_future().wait();

    shared->paste_busy.store(true);
    tavo::paste_received_note(app);
    done.set_value();
    fill.join();

    EXPECT_FALSE(shared->paste_busy.load());
    EXPECT_TRUE(desk.clip.writes().empty()) << "the fill's text stays on the clipboard for its Ctrl+V";
    EXPECT_EQ(desk.keys.simulations(), 0);
    EXPECT_EQ(slot().text, "Plan: rest");

    press();
    EXPECT_EQ(last_status(), "Pasted note") << "once the fill is done a press pastes";
}

TEST_F(NotePaste, WholeNoteWithHtmlThenTheUsersClipboardComesBack) {
    const Items users = {{"text/plain", "user text"}, {"image/png", "\x89PNG picture"}};
    desk.clip.copy_elsewhere(users);
    receive("Subjective: cough\nPlan: rest", "<p>note</p>", false);

    press();

    ASSERT_EQ(desk.clip.writes().size(), 2u);
    EXPECT_EQ(desk.clip.writes()[0],
              (Items{{"text/plain", "Subjective: cough\nPlan: rest"}, {"text/html", "<p>note</p>"}, hint}));
    EXPECT_EQ(desk.clip.contents(), users) << "text and picture are both back, unmarked";
    EXPECT_EQ(desk.keys.events(), ctrl_v);
    EXPECT_EQ(desk.keys.held_queries().front(), std::vector<std::string>{"V"}) << "waits for the hotkey's own key";
    EXPECT_EQ(clock.sleeps(), (std::vector<std::chrono::milliseconds>{40ms, 600ms}));
    EXPECT_EQ(last_status(), "Pasted note");
    EXPECT_EQ(slot().clipboard_text, "user text");
    EXPECT_EQ(desk.clip.calls_off_main(), 0);
}

TEST_F(NotePaste, NoteCopiedInTheWebAppLeavesTheClipboardEmpty) {
    desk.clip.copy_elsewhere({{"text/plain", "Plan: rest"}, {"text/html", "<p>Plan: rest</p>"}});
    receive("Plan: rest", "<p>Plan: rest</p>", true);

    press();

    EXPECT_TRUE(desk.clip.contents().empty());
    EXPECT_EQ(desk.clip.clears(), 1);
    EXPECT_FALSE(slot().clipboard_text);
    EXPECT_EQ(last_status(), "Pasted note");
}

TEST_F(NotePaste, TextCopiedElsewhereIsPastedWithoutANote) {
    desk.clip.copy_text_elsewhere("Copied elsewhere\r\n");

    press();

    ASSERT_FALSE(desk.clip.writes().empty());
    EXPECT_EQ(desk.clip.writes()[0], (Items{{"text/plain", "Copied elsewhere"}, hint}));
    EXPECT_EQ(desk.keys.events(), ctrl_v);
    EXPECT_EQ(slot().from_clipboard, true);
    EXPECT_EQ(last_status(), "Pasted note");
}

TEST_F(NotePaste, APictureWithoutTextIsPutBack) {
    const Items picture = {{"image/png", "\x89PNG only"}};
    desk.clip.copy_elsewhere(picture);
    receive("The note", std::nullopt, false);

    press();

    EXPECT_EQ(desk.clip.contents(), picture);
    EXPECT_EQ(desk.clip.clears(), 0);
    EXPECT_FALSE(slot().clipboard_text);
}

TEST_F(NotePaste, ACopyDuringTheRestoreDelayIsKept) {
    desk.clip.copy_text_elsewhere("before");
    receive("The note", std::nullopt, false);
    clock.on_sleep = [this](std::chrono::milliseconds d) {
        if (d == 600ms) desk.clip.copy_text_elsewhere("copied meanwhile");
    };

    press();

    EXPECT_EQ(desk.clip.contents(), (Items{{"text/plain", "copied meanwhile"}}));
    EXPECT_EQ(desk.clip.writes().size(), 1u) << "only the paste itself was written";
    EXPECT_EQ(desk.clip.clears(), 0);
    EXPECT_EQ(last_status(), "Pasted note");
}

TEST_F(NotePaste, KeysHeldTooLongLeaveTheTextOnTheClipboard) {
    desk.clip.copy_text_elsewhere("user text");
    receive("The note", "<p>n</p>", false);
    desk.keys.held_after_script = true;

    press();

    EXPECT_EQ(last_status(), "Keys held too long; text is on the clipboard");
    EXPECT_EQ(desk.keys.simulations(), 0) << "no Ctrl+V while keys are held";
    EXPECT_EQ(desk.clip.item("text/plain"), "The note") << "not restored";
    EXPECT_EQ(slot().clipboard_text, "The note");
    auto polls = std::ranges::count(clock.sleeps(), 15ms);
    EXPECT_GT(polls * 15, 2500) << "gave up only after 2.5 s";

    // Once the keys are up, the next press pastes the note again, not the clipboard as a new copy.
    desk.keys.held_after_script = false;
    press();
    EXPECT_EQ(desk.keys.events(), ctrl_v);
    EXPECT_EQ(slot().from_clipboard, false);
    EXPECT_EQ(last_status(), "Pasted note");
}

TEST_F(NotePaste, KeysReleasedSoonPasteNormally) {
    receive("The note", std::nullopt, false);
    desk.keys.held_script = {true, true, true};

    press();

    EXPECT_EQ(desk.keys.events(), ctrl_v);
    EXPECT_EQ(last_status(), "Pasted note");
}

struct FailureCase {
    const char* name;
    std::function<void(fakes::FakeDesktop&)> arrange;
    std::string status;
    std::vector<std::string> keys;
};

class PressFailure : public NotePaste, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PressFailure, EndsThePressWithItsMessageAndRestoresNothing) {
    desk.clip.copy_text_elsewhere("user text");
    GetParam().arrange(desk);
    receive("The note", std::nullopt, false);

    press();

    EXPECT_EQ(last_status(), GetParam().status);
    EXPECT_EQ(desk.keys.events(), GetParam().keys);
    EXPECT_LE(desk.clip.writes().size(), 1u) << "nothing written back";
    EXPECT_EQ(desk.clip.clears(), 0);
    EXPECT_TRUE(slot().text) << "the note stays";
}

INSTANTIATE_TEST_SUITE_P(
    NotePaste, PressFailure,
    ::testing::Values(
        FailureCase{"ClipboardWriteRefused", [](auto& d) { d.clip.write_error = "the clipboard said no"; },
                    "Clipboard unavailable: the clipboard said no", {}},
        FailureCase{"NoKeyCodeForV", [](auto& d) { d.keys.failing_key = platform::SimKey::V; },
                    "Keyboard simulation failed: no key code for the key", {"Control down", "Control up", "end"}},
        FailureCase{"NoSimulation", [](auto& d) { d.keys.simulation_error = "cannot open the display"; },
                    "Keyboard simulation failed: cannot open the display", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NotePaste, SectionModeOneSectionPerPress) {
    change_settings([](tavo::Settings& s) { s.sectionMode = true; });
    const std::string note = "Subjective: cough\nObjective: afebrile\nPlan: rest";
    desk.clip.copy_elsewhere({{"text/plain", note}});
    receive(note, "<p>html</p>", true);

    for (int i = 0; i < 4; ++i) press();

    std::vector<std::string> pasted;
    for (const auto& write : desk.clip.writes())
        if (write.size() == 2 && write[1] == hint) pasted.push_back(write[0].data);
    EXPECT_EQ(pasted, (std::vector<std::string>{"cough", "afebrile", "rest", "cough"}));
    std::vector<std::string> texts;
    for (const auto& s : statuses()) texts.push_back(s.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Pasted Subjective · next: Objective", "Pasted Objective · next: Plan",
                                               "Pasted Plan · last section", "Pasted Subjective · next: Objective"}));
    EXPECT_TRUE(desk.clip.contents().empty()) << "the clipboard held the note itself";
}

TEST_F(NotePaste, HeadingsThatAreNoteTextReachTheStatusOnlyAsSafeLabels) {
    change_settings([](tavo::Settings& s) { s.sectionMode = true; });
    receive("Mrs Example's story:\ncough\nMedications:\nnone", std::nullopt, false);

    press();
    press();

    std::vector<std::string> texts;
    for (const auto& s : statuses()) texts.push_back(s.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Pasted other · next: medications", "Pasted medications · last section"}));
}

TEST(NoteRestore, WhatGoesBack) {
    using tavo::NoteRestore;
    using tavo::SavedClipboard;
    struct Case {
        const char* name;
        SavedClipboard saved;
        Items contents;
        std::optional<std::string> remembered;
    };
    const std::vector<Case> cases = {
        {"the user's text and picture", {"mine", {{"text/plain", "mine"}, {"image/png", "P"}}},
         {{"text/plain", "mine"}, {"image/png", "P"}}, "mine"},
        {"text whose other types could not be read in time", {"mine", {}}, {{"text/plain", "mine"}}, "mine"},
        {"the note itself", {"Plan: rest", {{"text/plain", "Plan: rest"}, {"text/html", "<p/>"}}}, {}, std::nullopt},
        {"nothing before", {std::nullopt, {}}, {}, std::nullopt},
        {"only blank text before", {" ", {{"text/plain", " "}}}, {}, std::nullopt},
        {"a picture only", {std::nullopt, {{"image/png", "P"}}}, {{"image/png", "P"}}, std::nullopt},
        {"a text too long to compare still comes back", {std::nullopt, {{"text/plain", "long"}}},
         {{"text/plain", "long"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        NoteRestore restore = tavo::note_restore(c.saved, "rest", "Plan: rest");
        EXPECT_EQ(restore.contents, c.contents) << c.name;
        EXPECT_EQ(restore.remembered, c.remembered) << c.name;
    }
}

}  // namespace
}  // namespace paste_test
