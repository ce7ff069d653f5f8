// The selection copy at a dictation start against the fakes: when Ctrl+C is pressed at all,
// what the user's clipboard holds afterwards, the lock around it, and the title it gives the
// bar; the focused-field rule it relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dictation/key_session.h"
#include "dictation/selection_copy.h"
#include "emr/clipboard.h"
#include "emr/focused_edit.h"
#include "emr/paste_fixture.h"
#include "emr/paste_lock.h"
#include "fakes/fake_app.h"

using namespace std::chrono_literals;

namespace tavo {
namespace {

using Item = platform::ClipboardItem;
using Items = std::vector<Item>;
using platform::EditTraits;

const EditTraits text_field{.editable = true, .read_only = false, .editable_text = true, .text = true};

TEST(FocusedEdit, WhichControlsTakeTypedText) {
    struct Row {
        const char* name;
        std::optional<EditTraits> traits;
        bool takes;
    };
    const std::vector<Row> rows = {
        {"an editable text field", text_field, true},
        {"text without the editable interface", EditTraits{.editable = true, .text = true}, true},
        {"an entry offering no text interface", EditTraits{.editable = true, .entry = true}, true},
        {"read-only", EditTraits{.editable = true, .read_only = true, .editable_text = true, .text = true}, false},
        {"not editable", EditTraits{.editable_text = true, .text = true}, false},
        {"editable but no text and no entry", EditTraits{.editable = true}, false},
        {"a terminal", EditTraits{.editable = true, .editable_text = true, .text = true, .terminal = true}, false},
        {"a state set that cannot be read", std::nullopt, false},
    };
    for (const Row& r : rows) EXPECT_EQ(takes_typed_text(r.traits), r.takes) << r.name;
}

TEST(SelectionTitle, CountsTheLinesThatAreNotBlank) {
    struct Row {
        const char* text;
        std::size_t lines;
        const char* title;
    };
    for (const Row& r : {Row{"one", 1, "Editing 1 selected line"},
                         Row{"first\n\nthird", 2, "Editing 2 selected lines"},
                         Row{"a\r\n \t\r\nb\r\nc\n", 3, "Editing 3 selected lines"},
                         Row{"\n \n", 1, "Editing 1 selected line"}}) {
        EXPECT_EQ(selection_line_count(r.text), r.lines) << r.text;
        EXPECT_EQ(selection_title(selection_line_count(r.text)), r.title) << r.text;
    }
}

// One program on the fakes with a focused text field; the fake application copies `selected`
// once it has seen Ctrl+C.
struct CopyBench {
    fakes::FakeApp fake;
    App& app = fake.app;
    paste_test::ManualClock clock;
    fakes::FakeElementPtr field = fakes::fake_element(platform::ElementRole::Edit, 777);
    // What the focused application puts on the clipboard when it sees Ctrl+C; none: nothing selected.
    std::optional<Items> selected;
    std::atomic<bool> lock_held_at_copy{false};

    CopyBench() {
        field->edit = text_field;
        fake.desk.tree.focused = field;
        set_paste_clock(&clock);
        clock.on_sleep = [this](std::chrono::milliseconds) {
            const auto keys = fake.desk.keys.events();
            const bool copied = std::ranges::find(keys, "C down") != keys.end();
            if (copied && selected && !answered_) {
                answered_ = true;
                lock_held_at_copy = paste_lock_held();
                fake.desk.clip.copy_elsewhere(*selected);
            }
        };
    }
    ~CopyBench() { set_paste_clock(nullptr); }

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
    std::optional<std::string> copy(bool allowed = true) {
        std::optional<std::string> out;
        as_worker([&] { out = copy_selection(app, allowed); });
        return out;
    }
    bool chord_pressed() { return !fake.desk.keys.events().empty(); }

private:
    bool answered_ = false;
};

struct SelectionCopy : ::testing::Test, CopyBench {};

TEST_F(SelectionCopy, NoChordWhereCopyingIsNotForUs) {
    struct Row {
        const char* name;
        bool allowed;
        std::function<void(CopyBench&)> arrange;
    };
    const std::vector<Row> rows = {
        {"not allowed (hold mode, another key than Right Ctrl)", false, [](CopyBench&) {}},
        {"no focused element", true, [](CopyBench& t) { t.fake.desk.tree.focused = nullptr; }},
        {"a read-only field", true, [](CopyBench& t) { t.field->edit->read_only = true; }},
        {"a terminal", true, [](CopyBench& t) { t.field->edit->terminal = true; }},
        {"a state set that cannot be read", true, [](CopyBench& t) { t.field->edit.reset(); }},
    };
    for (const Row& row : rows) {
        CopyBench t;
        t.fake.desk.clip.copy_text_elsewhere("user's text");
        row.arrange(t);
        t.selected = Items{{"text/plain", "selected"}};
        EXPECT_FALSE(t.copy(row.allowed)) << row.name;
        EXPECT_FALSE(t.chord_pressed()) << row.name;
        EXPECT_TRUE(t.fake.desk.clip.writes().empty()) << row.name;
    }
}

TEST_F(SelectionCopy, NothingSelectedLeavesTheClipboardUntouched) {
    fake.desk.clip.copy_elsewhere({{"text/plain", "caption"}, {"image/png", "PNGDATA"}});
    EXPECT_FALSE(copy());
    EXPECT_EQ(fake.desk.keys.events(), (std::vector<std::string>{"Control down", "C down", "C up", "Control up", "end"}));
    EXPECT_EQ(clock.sleeps(), std::vector<std::chrono::milliseconds>(10, 30ms));
    EXPECT_TRUE(fake.desk.clip.writes().empty());
    EXPECT_EQ(fake.desk.clip.clears(), 0);
    EXPECT_EQ(fake.desk.clip.item("image/png"), "PNGDATA");
}

TEST_F(SelectionCopy, ASelectionComesBackAndEveryTypeOfTheUsersClipboardIsRestored) {
    fake.desk.clip.copy_elsewhere({{"text/plain", "caption"}, {"image/png", "PNGDATA"}});
    selected = Items{{"text/plain", "pain in the left knee"}};
    EXPECT_EQ(copy(), "pain in the left knee");
    EXPECT_EQ(fake.desk.clip.contents(), (Items{{"text/plain", "caption"}, {"image/png", "PNGDATA"}}));
    EXPECT_TRUE(lock_held_at_copy.load()) << "the clipboard lock is held from the save to the restore";
    EXPECT_FALSE(paste_lock_held());
    for (const std::string& line : fake.lines())
        EXPECT_EQ(line.find("knee"), std::string::npos) << "the selection is never logged: " << line;
}

TEST_F(SelectionCopy, AnEmptyClipboardIsEmptyAgainAfterwards) {
    selected = Items{{"text/plain", "x"}};
    EXPECT_EQ(copy(), "x");
    EXPECT_TRUE(fake.desk.clip.contents().empty());
}

TEST_F(SelectionCopy, SelectionsThatGiveNoTextAreDroppedButStillRestored) {
    struct Row {
        const char* name;
        Items selection;
    };
    const std::vector<Row> rows = {
        {"blank text", {{"text/plain", " \n\t "}}},
        {"over the size cap", {{"text/plain", std::string(max_clipboard_text_chars + 1, 'a')}}},
        {"a picture, no text", {{"image/png", "SELECTED PNG"}}},
    };
    for (const Row& row : rows) {
        CopyBench t;
        t.fake.desk.clip.copy_text_elsewhere("user's text");
        t.selected = row.selection;
        EXPECT_FALSE(t.copy()) << row.name;
        EXPECT_EQ(t.fake.desk.clip.contents(), (Items{{"text/plain", "user's text"}})) << row.name;
    }
}

TEST_F(SelectionCopy, AFailedChordGivesNone) {
    fake.desk.clip.copy_text_elsewhere("user's text");
    fake.desk.keys.failing_key = platform::SimKey::C;
    selected = Items{{"text/plain", "selected"}};
    EXPECT_FALSE(copy());
    EXPECT_EQ(fake.desk.clip.contents(), (Items{{"text/plain", "user's text"}}));
    EXPECT_TRUE(fake.desk.clip.writes().empty());
}

TEST_F(SelectionCopy, AClipboardOwnerThatNeverAnswersIsLeftAlone) {
    fake.desk.clip.copy_text_elsewhere("user's text");
    selected = Items{{"text/plain", "selected"}};
    std::optional<std::string> out = "unset";
    // The main thread does not serve the clipboard read: the save gives up at its deadline.
    std::thread worker([&] { out = copy_selection(app, true); });
    worker.join();
    EXPECT_FALSE(out);
    fake.fw.run_posted();  // the late reads run now; nothing may act
    EXPECT_FALSE(chord_pressed());
    EXPECT_TRUE(fake.desk.clip.writes().empty());
}

TEST_F(SelectionCopy, TheCapturedSelectionNamesItsLinesOnALiveBar) {
    struct Row {
        const char* name;
        KeySessionStatus status;
        std::uint64_t session;
        const char* phase;
        bool kept;
        const char* title;
    };
    const std::vector<Row> rows = {
        {"listening", KeySessionStatus::Recording, 5, "listening", true, "Editing 2 selected lines"},
        {"connecting", KeySessionStatus::Recording, 5, "connecting", true, "Editing 2 selected lines"},
        {"paused: kept, title left", KeySessionStatus::Recording, 5, "paused", true, "Paused"},
        {"stopped meanwhile: dropped", KeySessionStatus::Writing, 5, "listening", false, "Paused"},
        {"another session: dropped", KeySessionStatus::Recording, 6, "listening", false, "Paused"},
    };
    for (const Row& row : rows) {
        CopyBench t;
        auto& p = t.fake.ptt();
        {
            auto session = p.key_session.lock();
            session->status = row.status;
            session->session_id = row.session;
        }
        {
            auto hud = p.hud.lock();
            hud->phase = row.phase;
            hud->title = "Paused";
        }
        t.selected = Items{{"text/plain", "first line\n\nthird line"}};
        t.as_worker([&] { capture_selection_now(t.app, 5, true); });
        EXPECT_EQ(p.captured_selection.get().has_value(), row.kept) << row.name;
        EXPECT_EQ(p.hud.get().title, row.kept && std::string(row.phase) != "paused" ? row.title : "Paused") << row.name;
        EXPECT_EQ(t.fake.lines_starting("selection edit: 2 selected line(s)").size(), row.kept ? 1u : 0u) << row.name;
    }
}

}  // namespace
}  // namespace tavo
