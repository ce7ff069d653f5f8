// Dictated text into the focused application against the fakes: a scripted front window, a
// focused field that takes Ctrl+V (or swallows it) and has one level of Ctrl+Z, a clipboard
// with a change count and every key recorded. The paste into the focus, the checks that guard
// undo and word for word, the deliveries with their cards, and two deliveries at once.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dictation/deliver_cards.h"
#include "dictation/deliver_undo.h"
#include "dictation/delivery.h"
#include "emr/focus_paste.h"
#include "emr/paste_fixture.h"
#include "emr/paste_lock.h"
#include "fakes/fake_app.h"

using namespace std::chrono_literals;

namespace tavo {
namespace {

using Item = platform::ClipboardItem;
using Items = std::vector<Item>;
using platform::EditTraits;

constexpr std::uint32_t emr_pid = 777;
constexpr std::uint32_t other_pid = 888;
constexpr platform::WindowId emr_window = 1;
constexpr platform::WindowId other_window = 2;
constexpr platform::WindowId own_window = 3;

const EditTraits text_field{.editable = true, .read_only = false, .editable_text = true, .text = true};

// One program on the fakes in front of an EMR window whose focused field reacts to the keys it
// gets: Ctrl+V inserts the clipboard's text (unless it swallows pastes), Ctrl+Z takes back the
// last change, Ctrl+C copies `selection`.
struct DeliveryBench {
    fakes::FakeApp fake;
    App& app = fake.app;
    paste_test::ManualClock clock;
    fakes::FakeElementPtr field = fakes::fake_element(platform::ElementRole::Edit, emr_pid);
    bool swallows = false;
    bool ignores_undo = false;
    std::optional<std::string> selection;
    // Runs on the first sleep of this length (a chance to act "meanwhile").
    std::optional<std::chrono::milliseconds> meanwhile_at;
    std::function<void()> meanwhile;

    DeliveryBench() {
        fake.desk.wins.add(emr_window, fakes::plain_window(emr_pid, "Notes"));
        fake.desk.wins.add(other_window, fakes::plain_window(other_pid, "Mail"));
        fake.desk.wins.add(own_window, fakes::plain_window(fake.desk.procs.own_pid, "TAVO"));
        fake.desk.wins.foreground = emr_window;
        field->edit = text_field;
        field->value = platform::ElementValue{"Findings: ", false};
        fake.desk.tree.focused = field;
        fake.ptt().front_app.set(FrontApp{"Notes", static_cast<std::int32_t>(emr_pid)});
        set_paste_clock(&clock);
        clock.on_sleep = [this](std::chrono::milliseconds d) { on_sleep(d); };
    }
    ~DeliveryBench() { set_paste_clock(nullptr); }

    // Runs `work` on a worker while this (the main) thread serves the posted work.
    void as_worker(const std::function<void()>& work) {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            work();
            done = true;
        });
        while (!done) {
            fake.fw.run_posted();
            std::this_thread::yield();
        }
        worker.join();
        fake.fw.run_posted();
    }
    FocusPasteResult paste(const std::string& text) {
        FocusPasteResult out{Copied{CopyReason::PasteFailed}};
        as_worker([&] { out = paste_into_focus(app, text, emr_pid, 600ms); });
        return out;
    }
    std::vector<std::string> keys() { return fake.desk.keys.events(); }
    bool pressed(const std::string& key) { return std::ranges::count(keys(), key + " down") > 0; }
    std::string field_text() { return field->value ? field->value->text : "<unreadable>"; }
    std::optional<std::string> clipboard() { return fake.desk.clip.item("text/plain"); }
    std::vector<std::string> statuses() { return fake.lines_starting("status: "); }
    HudState hud() { return fake.ptt().hud.get(); }

private:
    void on_sleep(std::chrono::milliseconds d) {
        if (meanwhile && meanwhile_at == d) std::exchange(meanwhile, {})();
        const std::vector<std::string> now = keys();
        for (; seen_ < now.size(); ++seen_) {
            const std::string& key = now[seen_];
            if (key == "V down" && !swallows && field->value) {
                undo_to_ = field->value->text;
                field->value->text += clipboard().value_or("");
            } else if (key == "Z down" && !ignores_undo && undo_to_ && field->value) {
                field->value->text = *std::exchange(undo_to_, std::nullopt);
            } else if (key == "C down" && selection) {
                fake.desk.clip.copy_text_elsewhere(*selection);
            }
        }
    }
    std::size_t seen_ = 0;
    std::optional<std::string> undo_to_;
};

struct Delivery : ::testing::Test, DeliveryBench {};

TEST_F(Delivery, APasteThatArrivesLeavesTheUsersClipboardAsItWas) {
    fake.desk.clip.copy_text_elsewhere("user's text");
    const FocusPasteResult result = paste("no acute findings");
    EXPECT_EQ(result.outcome, PasteOutcome{Pasted{}});
    EXPECT_EQ(result.pid, emr_pid);
    EXPECT_EQ(result.length, 17u);
    EXPECT_EQ(field_text(), "Findings: no acute findings");
    EXPECT_EQ(clipboard(), "user's text");
}

TEST(FocusPaste, WhereTheTextDoesNotGoInItStaysOnTheClipboard) {
    struct Row {
        const char* name;
        std::function<void(DeliveryBench&)> arrange;
        PasteOutcome outcome;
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

TEST(FocusPaste, AFieldThatCannotBeReadCountsAsPasted) {
    for (const char* name : {"unreadable value", "no focused field"}) {
        DeliveryBench t;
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
    EXPECT_EQ(std::ranges::count(sleeps, 50ms), 12);
}

TEST(LineEnds, CrLfCrAndLfAreOneLineEnd) {
    struct Row {
        const char* a;
        const char* b;
        bool same;
    };
    for (const Row& r : {Row{"a\r\nb", "a\nb", true}, Row{"a\rb", "a\nb", true}, Row{"a\r\n\rb", "a\n\nb", true},
                         Row{"a\n\rb", "a\nb", false}, Row{"a b", "a\nb", false}, Row{"", "", true}})
        EXPECT_EQ(same_text_ignoring_line_ends(r.a, r.b), r.same) << r.a << " / " << r.b;
    EXPECT_EQ(utf16_length("a\xF0\x9F\x98\x80" "b"), 4u) << "an emoji counts two units";
    EXPECT_EQ(utf16_length("\xC3\xA9"), 1u);
}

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
        UndoRecord record{"a\nb", t.field, "Findings: a\nb", static_cast<std::int32_t>(emr_pid)};
        row.arrange(t, record);
        UndoResult result = UndoResult::Done;
        t.as_worker([&] { result = check_pasted_unchanged(t.app, record); });
        EXPECT_EQ(undo_result_text(result), undo_result_text(row.result)) << row.name;
    }
}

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
             t.ignores_undo = true;
             t.meanwhile_at = 50ms;
             t.meanwhile = [&t] { t.field->value->text = "Find"; };
         },
         false, true},
        {"the application ignores Ctrl+Z: 12 unchanged reads", "Findings: ", "normal",
         [](DeliveryBench& t) { t.ignores_undo = true; }, false, true},
        {"the field cannot be read after the key", "Findings: ", "normal",
         [](DeliveryBench& t) {
             t.ignores_undo = true;
             t.meanwhile_at = 50ms;
             t.meanwhile = [&t] { t.field->value.reset(); };
         },
         false, true},
        {"another application came to the front before the key", "Findings: ", "normal",
         [](DeliveryBench& t) {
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
        EXPECT_EQ(pasted.second->after, row.before + row.pasted) << row.name;
        if (row.arrange) row.arrange(t);
        bool undone = !row.undone;
        const auto sleeps_before = t.clock.sleeps().size();
        t.as_worker([&] { undone = undo_pasted_text(t.app, *pasted.second); });
        EXPECT_EQ(undone, row.undone) << row.name;
        EXPECT_EQ(std::ranges::count(t.keys(), std::string("Z down")), row.ctrl_z ? 1 : 0) << row.name;
        if (std::string(row.name).find("12 unchanged") != std::string::npos) {
            const auto sleeps = t.clock.sleeps();
            EXPECT_EQ(std::count(sleeps.begin() + static_cast<std::ptrdiff_t>(sleeps_before), sleeps.end(), 50ms), 12)
                << row.name;
        }
    }
}

}  // namespace
}  // namespace tavo
