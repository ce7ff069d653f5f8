// Dictated text into the focused application against the fakes: a scripted front window, a
// focused field that takes Ctrl+V (or swallows it) and has one level of Ctrl+Z, a clipboard
// with a change count and every key recorded. The paste into the focus, the checks that guard
// undo and word for word, the deliveries with their cards, and two deliveries at once.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dictation/deliver_cards.h"
#include "dictation/deliver_undo.h"
#include "dictation/delivery.h"
#include "dictation/dictation_errors.h"
#include "dictation/dictation_results.h"
#include "dictation/result_handling.h"
#include "emr/focus_paste.h"
#include "emr/paste_fixture.h"
#include "emr/paste_lock.h"
#include "fakes/fake_app.h"
#include "shell/web_app.h"

using namespace std::chrono_literals;

namespace tavo {
namespace {

using Item = platform::ClipboardItem;
using Items = std::vector<Item>;
using platform::EditTraits;

// Pastes are aimed at emr_pid, and other_pid plays the application that got in the way. Window ids
// and pids use different numbers, so mixing them up does not pass by chance.
constexpr std::uint32_t emr_pid = 777;
constexpr std::uint32_t other_pid = 888;
constexpr platform::WindowId emr_window = 1;
constexpr platform::WindowId other_window = 2;
constexpr platform::WindowId own_window = 3;

// Shared by the bench's field and by the second field of the undo checks, so those two differ in
// identity and not in what they can do.
const EditTraits text_field{.editable = true, .read_only = false, .editable_text = true, .text = true};

// One program on the fakes in front of an EMR window whose focused field reacts to the keys it
// gets: Ctrl+V inserts the clipboard's text (unless it swallows pastes), Ctrl+Z takes back the
// last change, Ctrl+C copies `selection`.
struct DeliveryBench {
    fakes::FakeApp fake;
    // Refers into fake, which therefore has to stay declared first.
    App& app = fake.app;
    // Replaces real waiting and drives the field: keys take effect in on_sleep, so a key changes
    // nothing until the code under test sleeps for the next time. Reading the field straight after
    // a key gives the old text.
    paste_test::ManualClock clock;
    fakes::FakeElementPtr field = fakes::fake_element(platform::ElementRole::Edit, emr_pid);
    bool swallows = false;  // the field ignores Ctrl+V
    // Ctrl+Z is still recorded as pressed, but the text stays.
    bool ignores_undo = false;
    // When empty, Ctrl+C leaves the clipboard untouched, as with nothing selected.
    std::optional<std::string> selection;
    // Runs on the first sleep of this length (a chance to act "meanwhile").
    std::optional<std::chrono::milliseconds> meanwhile_at;
    std::function<void()> meanwhile;

    // Leaves the bench ready for a paste that works: the EMR window in front, its field focused
    // and readable, and front_app naming the same pid as the window. Tests then spoil one part of
    // this. The callback keeps a pointer to the bench, so a bench must not be moved or copied.
    DeliveryBench() {
        fake.desk.wins.add(emr_window, fakes::plain_window(emr_pid, "Notes"));
        fake.desk.wins.add(other_window, fakes::plain_window(other_pid, "Mail"));
        fake.desk.wins.add(own_window, fakes::plain_window(fake.desk.procs.own_pid, "TAVO"));
        fake.desk.wins.foreground = emr_window;
        field->edit = text_field;
        field->value = platform::ElementValue{"Findings: ", false};
        fake.desk.tree.focused = field;
        fake.ptt().front_app.set(FrontApp{"Notes", static_cast<std::int32_t>(emr_pid)});
        // One clock serves the whole process, so the bench built last owns it. Tests that build
        // their own bench inside a fixture take the clock from the fixture's bench, which should
        // not be driven after that.
        set_paste_clock(&clock);
        clock.on_sleep = [this](std::chrono::milliseconds d) { on_sleep(d); };
    }
    // The clock is a member and goes away with the bench, so the shared pointer has to be cleared
    // first.
    ~DeliveryBench() { set_paste_clock(nullptr); }

    // Runs `work` on a worker while this (the main) thread serves the posted work.
    void as_worker(const std::function<void()>& work) {
        // Written by the worker and polled by this thread, hence atomic.
        std::atomic<bool> done{false};
        std::thread worker([&] {
            work();
            done = true;
        });
        // A plain join here could hang: the worker may wait for something it posted to the main
        // thread, and this loop is what runs it.
        while (!done) {
            fake.fw.run_posted();
            std::this_thread::yield();
        }
        worker.join();
        // Picks up what was posted after the last round of the loop but before done was set.
        fake.fw.run_posted();
    }
    FocusPasteResult paste(const std::string& text) {
        // Starts as a failure, so a result that was not filled in cannot pass for a paste.
        FocusPasteResult out{Copied{CopyReason::PasteFailed}};
        as_worker([&] { out = paste_into_focus(app, text, emr_pid, 600ms); });
        return out;
    }
    std::vector<std::string> keys() { return fake.desk.keys.events(); }
    // Looks through the whole key log since the bench was built, not just the latest step.
    // Releases are logged separately and do not match.
    bool pressed(const std::string& key) { return std::ranges::count(keys(), key + " down") > 0; }
    // The marker makes an unreadable field show up as a failed comparison instead of reading an
    // empty optional.
    std::string field_text() { return field->value ? field->value->text : "<unreadable>"; }
    std::optional<std::string> clipboard() { return fake.desk.clip.item("text/plain"); }
    std::vector<std::string> statuses() { return fake.lines_starting("status: "); }
    HudState hud() { return fake.ptt().hud.get(); }
    // What the clipboard held at each Ctrl+V.
    std::vector<std::string> pasted_texts() {
        // A worker adds to this list while it sleeps, so it is copied out under the same lock.
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        return pasted_;
    }

private:
    // Plays the other side of a delivery at the moment the code waits. The `meanwhile` action goes
    // first, so a changed front or field is in place before new keys are handled; then the keys
    // logged since the last sleep are applied in order.
    void on_sleep(std::chrono::milliseconds d) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // Emptied before it runs, so it happens once even if later sleeps have the same length.
        if (meanwhile && meanwhile_at == d) std::exchange(meanwhile, {})();
        const std::vector<std::string> now = keys();
        // seen_ carries over between sleeps. Without it a single Ctrl+V would insert its text
        // again at each following sleep.
        for (; seen_ < now.size(); ++seen_) {
            const std::string& key = now[seen_];
            // Noted even when the field swallows the paste or cannot be read, since it tells what
            // the clipboard offered and not what arrived.
            if (key == "V down") pasted_.push_back(clipboard().value_or(""));
            if (key == "V down" && !swallows && field->value) {
                // One level of undo: a second paste overwrites the text that the first one could
                // go back to.
                undo_to_ = field->value->text;
                field->value->text += clipboard().value_or("");
            } else if (key == "Z down" && !ignores_undo && undo_to_ && field->value) {
                // Taking the saved text out means a second Ctrl+Z changes nothing.
                field->value->text = *std::exchange(undo_to_, std::nullopt);
            } else if (key == "C down" && selection) {
                // Changes the clipboard the way another program would, which is what a real Ctrl+C
                // in the EMR amounts to for this process.
                fake.desk.clip.copy_text_elsewhere(*selection);
            }
        }
    }
    // Two deliveries can sleep at the same time on different threads. It is recursive so that a
    // `meanwhile` action may call back into the bench on the thread that already holds it.
    std::recursive_mutex mutex_;
    std::size_t seen_ = 0;
    std::optional<std::string> undo_to_;
    std::vector<std::string> pasted_;
};

struct Delivery : ::testing::Test, DeliveryBench {};

TEST_F(Delivery, APasteThatArrivesLeavesTheUsersClipboardAsItWas) {
    fake.desk.clip.copy_text_elsewhere("user's text");
    const FocusPasteResult result = paste("no acute findings");
    EXPECT_EQ(result.outcome, PasteOutcome{Pasted{}});
    EXPECT_EQ(result.pid, emr_pid);
    // "no acute findings" has 2 + 1 + 5 + 1 + 8 = 17 units.
    EXPECT_EQ(result.length, 17u);
    EXPECT_EQ(field_text(), "Findings: no acute findings");
    EXPECT_EQ(clipboard(), "user's text");
}

// The counterpart of a paste that arrives: the user's text is not put back, because the report on
// the clipboard is now the way to get it in.
TEST(FocusPaste, WhereTheTextDoesNotGoInItStaysOnTheClipboard) {
    struct Row {
        const char* name;
        std::function<void(DeliveryBench&)> arrange;
        PasteOutcome outcome;
        // Separates a paste that was not tried from one that was tried and did not arrive. Of
        // these rows just the swallowed one reaches the key.
        bool ctrl_v;
        const char* field_after;
    };
    const std::vector<Row> rows = {
        {"another application in front", [](DeliveryBench& t) { t.fake.desk.wins.foreground = other_window; },
         Copied{CopyReason::FocusChanged}, false, "Findings: "},
        {"no window in front", [](DeliveryBench& t) { t.fake.desk.wins.foreground.reset(); },
         Copied{CopyReason::FocusChanged}, false, "Findings: "},
        {"the field swallows the paste", [](DeliveryBench& t) { t.swallows = true; }, Copied{CopyReason::NotPasted},
         true, "Findings: "},
        {"focus moved while the modifiers were held",
         [](DeliveryBench& t) {
             // The modifiers read as held once and then as released. The wait between the two
             // reads is the 15 ms sleep, and the front changes in it, so the front has to be
             // checked again after waiting.
             t.fake.desk.keys.held_script = {true};
             t.meanwhile_at = 15ms;
             t.meanwhile = [&t] { t.fake.desk.wins.foreground = other_window; };
         },
         Copied{CopyReason::FocusChanged}, false, "Findings: "},
        {"modifiers held throughout", [](DeliveryBench& t) { t.fake.desk.keys.held_after_script = true; },
         Copied{CopyReason::KeysHeld}, false, "Findings: "},
    };
    for (const Row& row : rows) {
        DeliveryBench t;
        t.fake.desk.clip.copy_text_elsewhere("user's text");
        row.arrange(t);
        EXPECT_EQ(t.paste("the report").outcome, row.outcome) << row.name;
        EXPECT_EQ(t.pressed("V"), row.ctrl_v) << row.name;
        EXPECT_EQ(t.field_text(), row.field_after) << row.name;
        EXPECT_EQ(t.clipboard(), "the report") << row.name;
    }
}

// Without a value to compare there is no proof either way. It is taken as pasted, since calling it
// a failure would invite the user to paste the text a second time.
TEST(FocusPaste, AFieldThatCannotBeReadCountsAsPasted) {
    for (const char* name : {"unreadable value", "no focused field"}) {
        DeliveryBench t;
        // Compared as std::string because == on two char pointers would compare addresses.
        if (std::string(name) == "unreadable value") t.field->value.reset();
        else t.fake.desk.tree.focused = nullptr;
        EXPECT_EQ(t.paste("text").outcome, PasteOutcome{Pasted{}}) << name;
        EXPECT_TRUE(t.pressed("V")) << name;
    }
}

TEST_F(Delivery, AnUnchangedFieldIsReadTwelveTimesBeforeItCountsAsNotPasted) {
    swallows = true;
    paste("text");
    const auto sleeps = clock.sleeps();
    // The swallowed paste leaves "Findings: " as it was, so the waiting runs its full length: 12 ×
    // 50 ms = 600 ms on the bench's clock.
    EXPECT_EQ(std::ranges::count(sleeps, 50ms), 12);
}

// CR LF is taken as a pair first. So "a\r\n\rb" has two line ends, the pair and a lone CR, and
// equals "a\n\nb"; in "a\n\rb" the order is reversed, which also makes two and differs from the
// single one in "a\nb".
TEST(LineEnds, CrLfCrAndLfAreOneLineEnd) {
    struct Row {
        const char* a;
        const char* b;
        bool same;
    };
    for (const Row& r : {Row{"a\r\nb", "a\nb", true}, Row{"a\rb", "a\nb", true}, Row{"a\r\n\rb", "a\n\nb", true},
                         Row{"a\n\rb", "a\nb", false}, Row{"a b", "a\nb", false}, Row{"", "", true}})
        EXPECT_EQ(same_text_ignoring_line_ends(r.a, r.b), r.same) << r.a << " / " << r.b;
    // 1 + 2 + 1 = 4. The literal is split before the b because b is a hex digit and would
    // otherwise be read as part of the \x80 escape.
    EXPECT_EQ(utf16_length("a\xF0\x9F\x98\x80" "b"), 4u) << "an emoji counts two units";
    // Two bytes of UTF-8 but one UTF-16 unit, so counting bytes would fail here.
    EXPECT_EQ(utf16_length("\xC3\xA9"), 1u);
}

// Changed means that the place or its text is known to be different; Unknown means that there is
// nothing to compare. Both keep the text from being touched, but the user is told different
// things. A record without an application counts as Changed although its element and value still
// match.
TEST(PastedUnchanged, OnlyTheSameFieldInTheSameApplicationHoldingWhatThePasteLeftIsDone) {
    struct Row {
        const char* name;
        std::function<void(DeliveryBench&, UndoRecord&)> arrange;
        UndoResult result;
    };
    const std::vector<Row> rows = {
        {"unchanged", [](DeliveryBench&, UndoRecord&) {}, UndoResult::Done},
        {"unchanged but with CR LF line ends",
         [](DeliveryBench& t, UndoRecord&) { t.field->value->text = "Findings: a\r\nb"; }, UndoResult::Done},
        {"typed into since", [](DeliveryBench& t, UndoRecord&) { t.field->value->text += "x"; }, UndoResult::Changed},
        {"another application in front",
         [](DeliveryBench& t, UndoRecord&) { t.fake.desk.wins.foreground = other_window; }, UndoResult::Changed},
        {"another field focused",
         [](DeliveryBench& t, UndoRecord&) {
             // Same application, same traits and same text as the recorded field, so the identity
             // of the element is all that can give it away.
             auto other = fakes::fake_element(platform::ElementRole::Edit, emr_pid);
             other->edit = text_field;
             other->value = t.field->value;
             t.fake.desk.tree.focused = other;
         },
         UndoResult::Changed},
        {"no field focused", [](DeliveryBench& t, UndoRecord&) { t.fake.desk.tree.focused = nullptr; },
         UndoResult::Changed},
        {"the field cannot be read now", [](DeliveryBench& t, UndoRecord&) { t.field->value.reset(); },
         UndoResult::Unknown},
        {"no element was recorded", [](DeliveryBench&, UndoRecord& r) { r.element.reset(); }, UndoResult::Unknown},
        {"no value was recorded", [](DeliveryBench&, UndoRecord& r) { r.after.reset(); }, UndoResult::Unknown},
        {"no application was recorded", [](DeliveryBench&, UndoRecord& r) { r.pid = -1; }, UndoResult::Changed},
    };
    for (const Row& row : rows) {
        DeliveryBench t;
        t.field->value->text = "Findings: a\nb";
        // The pasted text, the field it went into, the field's whole value afterwards and the
        // application's pid. It matches the bench exactly until arrange changes one of them.
        UndoRecord record{"a\nb", t.field, "Findings: a\nb", static_cast<std::int32_t>(emr_pid)};
        row.arrange(t, record);
        UndoResult result = UndoResult::Done;
        t.as_worker([&] { result = check_pasted_unchanged(t.app, record); });
        // Compared through their texts, so a failing row prints words.
        EXPECT_EQ(undo_result_text(result), undo_result_text(row.result)) << row.name;
    }
}

// After Ctrl+Z the value has to be shorter by the length of the paste, counted in UTF-16 units.
// "ok " with the emoji is 3 + 2 = 5 units, which a count of bytes or of code points would miss.
TEST(UndoPaste, TheUndoCountsOnlyWhenTheValueWentBackByThePastedText) {
    struct Row {
        const char* name;
        std::string before;
        std::string pasted;
        std::function<void(DeliveryBench&)> arrange;
        bool undone;
        bool ctrl_z;
    };
    const std::string smile = "\xF0\x9F\x98\x80";
    const std::vector<Row> rows = {
        {"plain text", "Findings: ", "normal", {}, true, true},
        {"an emoji counts two units", "Findings: ", "ok " + smile, {}, true, true},
        {"the value lost more than the paste", "Findings: ", "normal",
         [](DeliveryBench& t) {
             // The bench's own undo is off, so the change below is the only one. "Findings:
             // normal" has 16 units and "Find" has 4, so 12 went away where the paste had 6, and
             // that does not count as its undo.
             t.ignores_undo = true;
             t.meanwhile_at = 50ms;
             t.meanwhile = [&t] { t.field->value->text = "Find"; };
         },
         false, true},
        {"the application ignores Ctrl+Z: 12 unchanged reads", "Findings: ", "normal",
         [](DeliveryBench& t) { t.ignores_undo = true; }, false, true},
        {"the field cannot be read after the key", "Findings: ", "normal",
         [](DeliveryBench& t) {
             // The key was sent, but with no value to read afterwards the undo is not confirmed
             // and must be reported as not done.
             t.ignores_undo = true;
             t.meanwhile_at = 50ms;
             t.meanwhile = [&t] { t.field->value.reset(); };
         },
         false, true},
        {"another application came to the front before the key", "Findings: ", "normal",
         [](DeliveryBench& t) {
             // One read with the modifiers held causes the 15 ms wait in which the front changes.
             // Ctrl+Z must then not be sent, as it would undo something in the other application.
             t.fake.desk.keys.held_script = {true};
             t.meanwhile_at = 15ms;
             t.meanwhile = [&t] { t.fake.desk.wins.foreground = other_window; };
         },
         false, false},
    };
    for (const Row& row : rows) {
        DeliveryBench t;
        t.field->value->text = row.before;
        std::pair<PasteOutcome, std::optional<UndoRecord>> pasted{Copied{CopyReason::PasteFailed}, std::nullopt};
        t.as_worker([&] { pasted = paste_with_undo_record(t.app, row.pasted, emr_pid, 0ms); });
        ASSERT_TRUE(pasted.second) << row.name;
        // The record holds the whole field value and not just the paste, since that is what a
        // later check compares with.
        EXPECT_EQ(pasted.second->after, row.before + row.pasted) << row.name;
        // Comes after the paste so that the trouble hits the undo alone. The first two rows have
        // an empty function, and calling one would throw.
        if (row.arrange) row.arrange(t);
        // Starts as the wrong answer, so the row fails if the worker does not assign it.
        bool undone = !row.undone;
        // The paste above has its own 50 ms waits. Remembering how many sleeps there were lets the
        // count below begin at the undo.
        const auto sleeps_before = t.clock.sleeps().size();
        t.as_worker([&] { undone = undo_pasted_text(t.app, *pasted.second); });
        EXPECT_EQ(undone, row.undone) << row.name;
        EXPECT_EQ(std::ranges::count(t.keys(), std::string("Z down")), row.ctrl_z ? 1 : 0) << row.name;
        // Chosen by a part of the row's name, so renaming that row would drop this check without a
        // failure.
        if (std::string(row.name).find("12 unchanged") != std::string::npos) {
            const auto sleeps = t.clock.sleeps();
            EXPECT_EQ(std::count(sleeps.begin() + static_cast<std::ptrdiff_t>(sleeps_before), sleeps.end(), 50ms), 12)
                << row.name;
        }
    }
}

}  // namespace
}  // namespace tavo

namespace tavo {
namespace {

// What matters most wins. A guard message comes before marked values, and marked values before the
// offer of the words as said. A copied report keeps its instruction to press Ctrl+V, with a guard
// message added after it.
TEST(ReportCard, OutcomeUpdatedGuardAndValuesToCheck) {
    const DeliveryTarget notes{true, "Notes"};
    struct Row {
        const char* name;
        // Filled by position: the outcome, whether it is an update, the guard message, the number
        // of marked values, the summary of a Smart report and the kind. Fields left out keep their
        // defaults.
        ReportFacts facts;
        // The flag tells whether an application was recorded. Without one, a moved focus leaves
        // out the sentence that would name it.
        DeliveryTarget target;
        const char* title;
        const char* detail;
        const char* tone;
        std::vector<std::string> actions;
        const char* status;
        // False in exactly the rows that offer openReport: a status that asks for values to be
        // checked has to stay.
        bool auto_clear;
        // Seconds. The pasted rows have 5 and the copied ones 10, as the user still has to read
        // where to put the text.
        int revert;
    };
    const std::vector<Row> rows = {
        {"pasted", {Pasted{}}, notes, "Pasted", "Into Notes", "ok", {}, "Report pasted", true, 5},
        {"copied, focus moved", {Copied{CopyReason::FocusChanged}}, notes, "Report copied",
         "Notes is no longer in front. Click where it goes and press Ctrl+V.", "warn", {}, "Report copied", true, 10},
        {"copied, nothing recorded", {Copied{CopyReason::FocusChanged}}, {false, "the app"}, "Report copied",
         "Click where it goes and press Ctrl+V.", "warn", {}, "Report copied", true, 10},
        {"updated note copied",
         {Copied{CopyReason::CannotReplace}, true, std::nullopt, 0, std::nullopt, DictationKind::Clinical}, notes,
         "Updated note copied", "The last note was changed or is not in front. Select it and press Ctrl+V.", "warn",
         {}, "Report copied", true, 10},
        {"keys held", {Copied{CopyReason::KeysHeld}}, notes, "Report copied", "Press Ctrl+V to paste it.", "warn", {},
         "Report copied", true, 10},
        {"not pasted", {Copied{CopyReason::NotPasted}}, {true, "the app"}, "Report copied",
         "It did not arrive in the app. Click where it goes and press Ctrl+V.", "warn", {}, "Report copied", true, 10},
        {"pasted with 2 values marked", {Pasted{}, false, std::nullopt, 2}, notes, "Pasted \u00b7 2 values to check",
         "Marked [verify] in the note.", "warn", {"openReport"}, "Last report: check values in TAVO", false, 5},
        {"pasted with 1 value marked", {Pasted{}, false, std::nullopt, 1}, notes, "Pasted \u00b7 1 value to check",
         "Marked [verify] in the note.", "warn", {"openReport"}, "Last report: check values in TAVO", false, 5},
        {"pasted with a guard message", {Pasted{}, false, "Said but not in the note: \"5 mm\".", 0}, notes,
         "Pasted \u00b7 check the values", "Said but not in the note: \"5 mm\".", "warn", {"openReport"},
         "Last report: check values in TAVO", false, 5},
        {"copied with a guard message", {Copied{CopyReason::KeysHeld}, false, "Check the values (repeated: 1).", 3},
         notes, "Report copied", "Press Ctrl+V to paste it. Check the values (repeated: 1).", "warn", {"openReport"},
         "Last report: check values in TAVO", false, 10},
        {"copied with values marked keeps its texts", {Copied{CopyReason::KeysHeld}, false, std::nullopt, 2}, notes,
         "Report copied", "Press Ctrl+V to paste it.", "warn", {"openReport"}, "Last report: check values in TAVO",
         false, 10},
        {"a Smart report offers the words as said", {Pasted{}, false, std::nullopt, 0, "Tidied the impression."},
         notes, "Pasted into Notes", "Tidied the impression.", "ok", {"useOriginal"}, "Report pasted", true, 5},
        {"values to check win over the words as said", {Pasted{}, false, std::nullopt, 1, "Tidied."}, notes,
         "Pasted \u00b7 1 value to check", "Marked [verify] in the note.", "warn", {"openReport"},
         "Last report: check values in TAVO", false, 5},
    };
    for (const Row& r : rows) {
        const DeliveryCard card = report_card(r.facts, r.target);
        EXPECT_EQ(card.spec.phase, "done") << r.name;
        EXPECT_EQ(card.spec.title, r.title) << r.name;
        EXPECT_EQ(card.spec.detail, r.detail) << r.name;
        EXPECT_EQ(card.spec.tone, r.tone) << r.name;
        EXPECT_EQ(card.spec.actions, r.actions) << r.name;
        EXPECT_EQ(card.status, r.status) << r.name;
        EXPECT_EQ(card.status_auto_clear, r.auto_clear) << r.name;
        EXPECT_EQ(card.revert, std::chrono::seconds(r.revert)) << r.name;
    }
}

TEST(MacroCard, TheTextCollapsedAndCutAt140CodePoints) {
    EXPECT_EQ(macro_detail("Normal\n\n  chest\t x-ray"), "Normal chest x-ray");
    // White space is collapsed before the cut. 139 letters and one space fill the 140 places, then
    // the space at the end is trimmed, which leaves 139 letters and the ellipsis.
    const std::string long_text = std::string(139, 'a') + "  \u00e9b" + std::string(20, 'c');
    EXPECT_EQ(macro_detail(long_text), std::string(139, 'a') + "\u2026") << "the space before the cut is trimmed";
    std::string e;
    // 150 code points are 300 bytes in UTF-8. The expected cut keeps 140 of them, 280 bytes, so
    // counting bytes would stop much earlier.
    for (int i = 0; i < 150; ++i) e += "\u00e9";
    std::string cut;
    for (int i = 0; i < 140; ++i) cut += "\u00e9";
    EXPECT_EQ(macro_detail(e), cut + "\u2026") << "code points, not bytes";
    // Exactly 140 code points still fit, so no ellipsis is added.
    EXPECT_EQ(macro_detail(cut), cut);
    // The third argument tells whether the text arrived. It decides between a card with undo for 8
    // s and one for 10 s that says how to paste by hand.
    const DeliveryCard inserted = macro_card("normal chest", "Lungs clear.", true, {true, "Notes"});
    EXPECT_EQ(inserted.spec.title, "Inserted \u201cnormal chest\u201d");
    EXPECT_EQ(inserted.spec.actions, std::vector<std::string>{"undoMacro"});
    EXPECT_EQ(inserted.revert, 8s);
    const DeliveryCard copied = macro_card("normal chest", "Lungs clear.", false, {true, "Notes"});
    EXPECT_EQ(copied.spec.title, "\u201cnormal chest\u201d copied");
    EXPECT_EQ(copied.spec.detail, "It did not arrive in Notes. Click where it goes and press Ctrl+V.");
    EXPECT_EQ(copied.status, "Macro copied");
    EXPECT_EQ(copied.revert, 10s);
}

}  // namespace
}  // namespace tavo

namespace tavo {
namespace {

struct Deliver : ::testing::Test, DeliveryBench {
    // Delivered from a worker, so this thread is free to serve what the delivery posts. Capturing
    // by reference is fine because as_worker joins before it returns.
    void report(ReportDelivery delivery) { as_worker([&] { deliver_report(app, delivery); }); }
    void macro(const std::string& text) { as_worker([&] { deliver_macro(app, "normal chest", text); }); }
    // Searches the whole history, so a status that was replaced or cleared since still counts.
    bool status_was(const std::string& text) { return std::ranges::count(statuses(), "status: " + text) > 0; }
};

TEST_F(Deliver, AReportIntoTheFieldAndTheUsersClipboardBack) {
    fake.desk.clip.copy_text_elsewhere("user's text");
    report({"No acute findings.", false, std::nullopt, 0, std::nullopt});
    EXPECT_EQ(field_text(), "Findings: No acute findings.");
    EXPECT_EQ(clipboard(), "user's text");
    EXPECT_EQ(hud().title, "Pasted");
    EXPECT_EQ(hud().detail, "Into Notes");
    EXPECT_TRUE(status_was("Report pasted"));
    // rfind from position 0 finds the text at the start of the line or not at all, so the rest of
    // the line is left open. at(0) throws when no such line was logged.
    EXPECT_EQ(fake.lines_starting("report delivered: ").at(0).rfind("report delivered: Pasted { replaceable: false }, ", 0),
              0u);
    // One word of the report stands for its text: whatever is logged about a delivery must not
    // carry what was dictated.
    for (const std::string& line : fake.lines())
        EXPECT_EQ(line.find("acute"), std::string::npos) << "no report text in the log: " << line;
}

// front_app still names Notes although the window in front is Mail. The card has to name the
// application that was dictated into and not the one now in front.
TEST_F(Deliver, AReportWhoseApplicationLeftTheFrontIsCopiedNamingIt) {
    fake.desk.wins.foreground = other_window;
    report({"No acute findings.", false, std::nullopt, 0, std::nullopt});
    EXPECT_FALSE(pressed("V"));
    EXPECT_EQ(clipboard(), "No acute findings.");
    EXPECT_EQ(hud().title, "Report copied");
    EXPECT_EQ(hud().detail, "Notes is no longer in front. Click where it goes and press Ctrl+V.");
    EXPECT_TRUE(status_was("Report copied"));
}

// The front and the field are fit for a paste here, so being an update is the only reason to copy.
// The words as said are passed in too, but nothing was pasted that they could replace, so no
// record may remain.
TEST_F(Deliver, AnUpdatedReportIsAlwaysCopied) {
    report({"Addendum.", true, std::nullopt, 0, std::pair<std::string, std::string>{"as said", "cleanup"}});
    EXPECT_FALSE(pressed("V"));
    EXPECT_EQ(clipboard(), "Addendum.");
    EXPECT_EQ(hud().title, "Updated report copied");
    EXPECT_EQ(hud().detail, "The last report was changed or is not in front. Select it and press Ctrl+V.");
    EXPECT_FALSE(fake.ptt().word_for_word_record.get());
}

TEST_F(Deliver, OurOwnWindowInFrontWaits180MsFirst) {
    fake.desk.wins.foreground = own_window;
    // The front goes back to the EMR during this very wait. A delivery that looked at the front
    // before waiting would find TAVO itself there and could not paste.
    meanwhile_at = 180ms;
    meanwhile = [this] { fake.desk.wins.foreground = emr_window; };
    report({"Text.", false, std::nullopt, 0, std::nullopt});
    EXPECT_EQ(clock.sleeps().at(0), 180ms);
    EXPECT_EQ(hud().title, "Pasted");
}

// The full path of the offer: the paste leaves a record, use_original finds the field unchanged,
// sends Ctrl+Z to get back to "Findings: " and pastes the other text.
TEST_F(Deliver, TheWordsAsSaidReplaceAnUnchangedSmartReport) {
    report({"Smart text.", false, std::nullopt, 0, std::pair<std::string, std::string>{"as I said it", "Tidied."}});
    EXPECT_EQ(hud().title, "Pasted into Notes");
    EXPECT_EQ(hud().actions, std::vector<std::string>{"useOriginal"});
    as_worker([&] { use_original(app); });
    EXPECT_EQ(field_text(), "Findings: as I said it");
    EXPECT_EQ(hud().title, "Pasted word for word");
    EXPECT_EQ(fake.lines_starting("use original: "), std::vector<std::string>{"use original: Done"});
    EXPECT_FALSE(fake.ptt().word_for_word_record.get()) << "the record is used once";
}

TEST_F(Deliver, TheWordsAsSaidAfterTypingAreOnlyCopied) {
    report({"Smart text.", false, std::nullopt, 0, std::pair<std::string, std::string>{"as I said it", "Tidied."}});
    // The field no longer equals the recorded value. Ctrl+Z would now take back what the user
    // typed, so the words as said go to the clipboard instead.
    field->value->text += " and more";
    as_worker([&] { use_original(app); });
    EXPECT_FALSE(pressed("Z")) << "a changed field never gets Ctrl+Z";
    EXPECT_EQ(field_text(), "Findings: Smart text. and more");
    EXPECT_EQ(clipboard(), "as I said it");
    EXPECT_EQ(hud().title, "Original copied");
}

// The space after "Findings:" is still there at the end, which shows that the undo took away the
// macro and nothing else.
TEST_F(Deliver, AMacroInsertedAndUndone) {
    macro("Lungs are clear.");
    EXPECT_EQ(field_text(), "Findings: Lungs are clear.");
    EXPECT_EQ(hud().title, "Inserted \u201cnormal chest\u201d");
    EXPECT_TRUE(status_was("Macro inserted"));
    as_worker([&] { undo_macro(app); });
    EXPECT_EQ(field_text(), "Findings: ");
    EXPECT_EQ(hud().title, "Macro removed");
    EXPECT_EQ(fake.lines_starting("spoken macro undo: "), std::vector<std::string>{"spoken macro undo: Done"});
}

// Neither case may send Ctrl+Z, but the advice differs: changed text is left as it is, while for
// an unreadable field the user is told to press the keys there.
TEST_F(Deliver, AMacroUndoAfterTypingOrInAFieldThatCannotBeReadTouchesNothing) {
    struct Row {
        const char* name;
        std::function<void(DeliveryBench&)> after_insert;
        const char* detail;
        const char* log;
    };
    const std::vector<Row> rows = {
        {"typed since", [](DeliveryBench& t) { t.field->value->text += "x"; },
         "The text changed after it was pasted, so TAVO left it as it is.", "spoken macro undo: Changed"},
        {"unreadable now", [](DeliveryBench& t) { t.field->value.reset(); },
         "TAVO can't read this field. Press Ctrl+Z there to undo it.", "spoken macro undo: Unknown"},
    };
    for (const Row& row : rows) {
        DeliveryBench t;
        t.as_worker([&] { deliver_macro(t.app, "m", "Lungs are clear."); });
        // Runs between the insert and the undo, so the record was made from a normal field.
        row.after_insert(t);
        t.as_worker([&] { undo_macro(t.app); });
        EXPECT_FALSE(t.pressed("Z")) << row.name;
        EXPECT_EQ(t.hud().title, "Macro not changed") << row.name;
        EXPECT_EQ(t.hud().detail, row.detail) << row.name;
        EXPECT_EQ(t.fake.lines_starting("spoken macro undo: "), std::vector<std::string>{row.log}) << row.name;
    }
}

TEST_F(Deliver, AMacroThatDidNotArriveIsCopiedAndCannotBeUndone) {
    swallows = true;
    macro("Lungs are clear.");
    EXPECT_EQ(hud().title, "\u201cnormal chest\u201d copied");
    EXPECT_EQ(clipboard(), "Lungs are clear.");
    // An undo record for text that did not arrive would let undo_macro take back something else in
    // the field.
    EXPECT_FALSE(fake.ptt().last_macro.get());
    EXPECT_EQ(fake.lines_starting("spoken macro delivered: "),
              std::vector<std::string>{"spoken macro delivered: Copied(NotPasted)"});
}

// The selection is copied again with Ctrl+C and compared with the one the rewrite was made for.
// The bench adds a paste at the end of the field instead of replacing anything, so the rows check
// the card, the key and the clipboard, not the field.
TEST_F(Deliver, TheConfirmedRewriteReplacesOnlyTheSameSelection) {
    struct Row {
        const char* name;
        std::optional<std::string> selection;
        platform::WindowId front;
        const char* title;
        bool pasted;
    };
    const std::vector<Row> rows = {
        {"the same selection, line ends aside", "left\r\nknee", emr_window, "Selection replaced", true},
        {"the selection changed", "left hip", emr_window, "New text copied", false},
        {"nothing selected", std::nullopt, emr_window, "New text copied", false},
        {"another application in front", "left\nknee", other_window, "New text copied", false},
    };
    for (const Row& row : rows) {
        DeliveryBench t;
        t.fake.desk.clip.copy_text_elsewhere("user's text");
        t.selection = row.selection;
        t.fake.desk.wins.foreground = row.front;
        // The selection as it was sent, the application it came from and the new text. The first
        // row's copy has CR LF where this has LF, and it still has to count as the same.
        t.fake.ptt().pending_edit.set(PendingEdit{"left\nknee", static_cast<std::int32_t>(emr_pid), "right knee"});
        t.as_worker([&] { replace_selection(t.app); });
        EXPECT_EQ(t.hud().title, row.title) << row.name;
        EXPECT_EQ(t.pressed("V"), row.pasted) << row.name;
        // After a replacement the user's own text is back, so the copy of the selection must not
        // stay there either. Otherwise the new text waits for a Ctrl+V by hand.
        EXPECT_EQ(t.clipboard(), row.pasted ? "user's text" : "right knee") << row.name;
        // Used up even when nothing was replaced, so confirming again cannot apply an old rewrite.
        EXPECT_FALSE(t.fake.ptt().pending_edit.get()) << row.name;
    }
}

// Saving the clipboard, pasting and putting it back have to be one step for each delivery. If they
// mixed, one could save the other's text as the user's, or press Ctrl+V while the other's text is
// on the clipboard.
TEST_F(Deliver, TwoDeliveriesAtOnceKeepTheUsersClipboard) {
    fake.desk.clip.copy_text_elsewhere("user's text");
    field->value.reset();  // pasted without a read-back: only the clipboard is at stake
    as_worker([&] {
        std::thread other([&] { deliver_macro(app, "m", "MACRO"); });
        deliver_report(app, {"REPORT", false, std::nullopt, 0, std::nullopt});
        other.join();
    });
    std::vector<std::string> pasted = pasted_texts();
    // Which delivery goes first is up to the threads, so the order is taken out before comparing.
    std::ranges::sort(pasted);
    EXPECT_EQ(pasted, (std::vector<std::string>{"MACRO", "REPORT"})) << "each Ctrl+V pasted its own text";
    EXPECT_EQ(clipboard(), "user's text");
}

}  // namespace
}  // namespace tavo

namespace tavo {
namespace {

// The engine's result events on the main thread (the test's), deliveries run by the delay clock.
struct Results : ::testing::Test, DeliveryBench {
    void result(const nlohmann::json& event, std::optional<std::uint64_t> id = std::nullopt) {
        handle_dictation_result(app, id.has_value(), id.value_or(0), event);
        // The handler leaves the delivery to the delay clock. Advancing by nothing runs what is
        // due at once.
        fake.advance(0ms);
    }
    void writing(std::uint64_t id) {
        // The lock is held to the end of the function, so status and id change together.
        auto session = fake.ptt().key_session.lock();
        session->status = KeySessionStatus::Writing;
        session->session_id = id;
    }
    std::string nothing_heard_title() { return dictation_error_card("nothing-heard", false, std::nullopt).title; }
};

// An edit has to pass several checks before it is offered: it is not blocked, something changed,
// the captured selection equals "before" to the letter, and the new text is not empty. A refused
// edit leaves neither a pending edit nor a diff or buttons.
TEST_F(Results, SelectionEditsAreOfferedOnlyForTheSelectionAsSent) {
    const nlohmann::json accepted = {{"kind", "edit"},    {"before", "left knee"}, {"after", "right knee"},
                                     {"changed", true},   {"blocked", false},      {"summary", "1 word changed"},
                                     {"diff", {{{"text", "right"}, {"kind", "added"}}}}};
    struct Row {
        const char* name;
        std::optional<std::string> captured;
        // Applied as a JSON merge patch, where null removes a key. So the row with null tests a
        // missing "blocked", and the empty object leaves the accepted event as it is.
        nlohmann::json patch;
        const char* title;
        const char* detail;
        bool offered;
    };
    const std::vector<Row> rows = {
        {"accepted", "left knee", nlohmann::json::object(), "Replace the selection?", "1 word changed", true},
        {"one character differs", "left knees", nlohmann::json::object(), "Not replaced",
         "The selection changed meanwhile. Select it again and say the change.", false},
        {"no selection captured", std::nullopt, nlohmann::json::object(), "Not replaced",
         "The selection changed meanwhile. Select it again and say the change.", false},
        {"blocked absent", "left knee", {{"blocked", nullptr}}, "Not replaced",
         "That would change a value or drug you didn't ask to change. Edit it by hand.", false},
        {"blocked of the wrong type", "left knee", {{"blocked", "no"}}, "Not replaced",
         "That would change a value or drug you didn't ask to change. Edit it by hand.", false},
        {"nothing changed", "left knee", {{"changed", false}}, "Nothing to change",
         "TAVO found nothing in the selection to change for that.", false},
        {"an empty rewrite", "left knee", {{"after", ""}}, "Not replaced",
         "The selection changed meanwhile. Select it again and say the change.", false},
    };
    for (const Row& row : rows) {
        DeliveryBench t;
        t.fake.ptt().captured_selection.set(row.captured);
        nlohmann::json event = accepted;
        // Only a real false lets an edit through: "blocked" missing or given as the text "no" is
        // treated as blocked.
        event.merge_patch(row.patch);
        handle_dictation_result(t.app, false, 0, event);
        EXPECT_EQ(t.hud().title, row.title) << row.name;
        EXPECT_EQ(t.hud().detail, row.detail) << row.name;
        EXPECT_FALSE(t.fake.ptt().captured_selection.get()) << row.name << ": every edit takes the selection";
        const std::optional<PendingEdit> pending = t.fake.ptt().pending_edit.get();
        if (row.offered) {
            EXPECT_EQ(pending, (PendingEdit{"left knee", static_cast<std::int32_t>(emr_pid), "right knee"}));
            EXPECT_EQ(t.hud().actions, (std::vector<std::string>{"editCancel", "editReplace"}));
            EXPECT_EQ(t.hud().diff, (std::vector<DiffPart>{{"right", "added"}}));
        } else {
            EXPECT_FALSE(pending) << row.name;
            EXPECT_TRUE(t.hud().diff.empty()) << row.name;
            EXPECT_TRUE(t.hud().actions.empty()) << row.name;
        }
    }
}

// Missing values get a sentence of their own, and the other problems share one pair of brackets.
// Entries are printed as JSON, so "a" keeps its quotes and 3 has none.
TEST(GuardMessage, ListsInTheirJsonFormAndTheIssuesJoined) {
    struct Row {
        nlohmann::json guard;
        // Empty text and no message are different results: a failed guard with nothing to list
        // gives "", while a guard that did not fail gives nothing. "pass" has to be the boolean
        // false; missing or the text "false" does not count as failed.
        std::optional<std::string> message;
    };
    const std::vector<Row> rows = {
        {{{"pass", false}, {"missing", {"5 mm"}}, {"format", true}},
         "Said but not in the note: \"5 mm\". Check the values (brackets or formatting left on a marked line)."},
        {{{"pass", false}, {"unexpected", {"a", 3}}, {"notStated", {"b"}}, {"duplicated", {"c"}}},
         "Check the values (not said: \"a\", 3 \u00b7 not stated, so left as in the template: \"b\" \u00b7 repeated: "
         "\"c\")."},
        {{{"pass", false}, {"missing", nlohmann::json::array()}}, ""},
        {{{"pass", true}, {"missing", {"x"}}}, std::nullopt},
        {{{"missing", {"x"}}}, std::nullopt},
        {{{"pass", "false"}, {"missing", {"x"}}}, std::nullopt},
    };
    for (const Row& r : rows) EXPECT_EQ(guard_message(r.guard), r.message) << r.guard.dump();
}

// Also feeds in odd values: a count of -2 must not turn up in the title, and a timing that is text
// instead of an object is logged as 0 ms with "-" for the route.
TEST_F(Results, AReportIsDeliveredWithTheEventsTemplateAndGuard) {
    fake.ptt().hud.lock()->template_ = TemplateRef{"t1", "Chest", DictationKind::Radiology};
    writing(5);
    result({{"kind", "report"}, {"report", "No acute findings."}, {"verifyCount", -2}, {"timing", "fast"},
            {"guard", {{"pass", false}, {"missing", {"5 mm"}}}}},
           5);
    // The event's id 5 is the one the session was writing for, so the session ends.
    EXPECT_EQ(fake.ptt().key_session.get().status, KeySessionStatus::Idle);
    EXPECT_FALSE(hud().template_) << "a report without a template clears the bar's";
    EXPECT_TRUE(fake.ptt().last_guard.get());
    EXPECT_EQ(fake.lines_starting("report ready: "),
              std::vector<std::string>{"report ready: fill 0 ms, total 0 ms since release, route -"});
    EXPECT_EQ(field_text(), "Findings: No acute findings.");
    EXPECT_EQ(hud().title, "Pasted \u00b7 check the values");
    EXPECT_EQ(hud().detail, "Said but not in the note: \"5 mm\".");
}

// Covers blank text including a no-break space, a missing text, an unknown kind, a kind that is a
// number and an event that is not an object. None of them may throw or press a key.
TEST_F(Results, BlankTextsAndOtherKindsAreNothingHeardAndPasteNothing) {
    for (const nlohmann::json& event : {nlohmann::json{{"kind", "report"}, {"report", " \n "}},
                                        nlohmann::json{{"kind", "report"}},
                                        nlohmann::json{{"kind", "macro"}, {"name", "m"}, {"text", "\u00a0\t"}},
                                        nlohmann::json{{"kind", "none"}}, nlohmann::json{{"kind", 7}},
                                        nlohmann::json::array()}) {
        DeliveryBench t;
        handle_dictation_result(t.app, false, 0, event);
        t.fake.advance(0ms);
        EXPECT_EQ(t.hud().title, dictation_error_card("nothing-heard", false, std::nullopt).title) << event.dump();
        EXPECT_TRUE(t.keys().empty()) << event.dump();
        EXPECT_TRUE(t.fake.lines_starting("report delivered").empty()) << event.dump();
    }
}

// The session is already at id 6 when the result for 5 comes. The card still appears, but ending
// the session would cut off the newer one.
TEST_F(Results, AStaleIdLeavesTheKeySessionAsItIs) {
    writing(6);
    result({{"kind", "needs-template"}}, 5);
    EXPECT_EQ(fake.ptt().key_session.get().status, KeySessionStatus::Writing);
    EXPECT_EQ(hud().title, "Which template?");
    EXPECT_EQ(hud().actions, std::vector<std::string>{"pickTemplate"});
}

TEST_F(Results, ATemplateChoiceWithoutAnIdIsNotByVoice) {
    result({{"kind", "template"}, {"template", {{"id", "t2"}, {"name", "Knee"}}}});
    EXPECT_EQ(hud().title, "Template set");
    // The event names no kind, and the template is taken as radiology.
    EXPECT_EQ(hud().template_, (TemplateRef{"t2", "Knee", DictationKind::Radiology}));
    EXPECT_FALSE(hud().byVoice);
}

// Both log lines start with the same prefix, so this also checks their order: the insert is
// announced before the outcome is known.
TEST_F(Results, AMacroIsInsertedByItsWorker) {
    result({{"kind", "macro"}, {"name", "normal chest"}, {"text", "Lungs are clear."}});
    EXPECT_EQ(fake.lines_starting("spoken macro"),
              (std::vector<std::string>{"spoken macro: inserting", "spoken macro delivered: Pasted { replaceable: false }"}));
    EXPECT_EQ(field_text(), "Findings: Lungs are clear.");
}

}  // namespace
}  // namespace tavo

namespace tavo {
namespace {

// Slash, question mark and hash are escaped as %2F, %3F and %23, while the dots stay. Left as they
// are, they would lead out of /visits/ or start a query or a fragment.
TEST(OpenReport, TheVisitIdStaysOneSegmentOfTheAddress) {
    struct Row {
        const char* name;
        std::optional<std::string> visit;
        std::string path;
    };
    const std::vector<Row> rows = {
        {"an id with a slash, a query and dots", "../a/b?c#d", "/visits/..%2Fa%2Fb%3Fc%23d"},
        {"no report saved within 3 s: the visits list", std::nullopt, "/visits"},
    };
    for (const Row& row : rows) {
        DeliveryBench t;
        // The bench has no main window of its own, and the navigation checked below needs one.
        t.fake.add_window("main");
        t.fake.fw.document_origins["main"] = "https://elsewhere.example";  // the engine cannot be told
        t.fake.ptt().last_report_visit.set(row.visit);
        t.as_worker([&] { open_report_in_tavo(t.app, std::nullopt); });
        const std::string origin(web_app_origin(Environment::Production));
        const auto log = t.fake.fw.ops.log();
        EXPECT_EQ(std::ranges::count(log, "navigate main " + origin + row.path), 1) << row.name;
        if (!row.visit) {
            // 30 × 100 ms = 3 s: the wait for a visit id runs its full length before the list is
            // opened instead.
            EXPECT_EQ(std::ranges::count(t.clock.sleeps(), 100ms), 30) << row.name;
        }
    }
}

}  // namespace
}  // namespace tavo
