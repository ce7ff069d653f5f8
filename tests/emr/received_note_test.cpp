// The received note's slot and the decisions of one press: time to live, a newer copied text,
// the refresh, section cycling, and what goes back on the clipboard.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "emr/received_note.h"

namespace tavo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const Clock::time_point t0 = Clock::time_point{} + 1000h;
const std::optional<std::string> no_clipboard;

std::optional<PasteChoice> press(ReceivedNote& slot, const std::optional<std::string>& clipboard,
                                 Clock::time_point at, bool section_mode = false, bool strip = true) {
    return choose_paste(slot, clipboard, section_mode, strip, 30, at);
}

TEST(StoreReceivedNote, NormalisesAndKeepsOrResetsTheSection) {
    ReceivedNote slot;
    store_received_note(slot, "  Subjective: a\r\nPlan: b \r\n", "  <p>a</p> ", false, "Subjective: a\r\nPlan: b", t0);
    EXPECT_EQ(slot.text, "Subjective: a\nPlan: b");
    EXPECT_EQ(slot.html, "<p>a</p>");
    EXPECT_EQ(slot.clipboard_text, "Subjective: a\nPlan: b");
    EXPECT_EQ(slot.from_clipboard, false);
    EXPECT_EQ(slot.touched_at, t0);

    slot.section_cursor = 1;
    store_received_note(slot, "Subjective: a\nPlan: b", " \n ", false, std::nullopt, t0 + 1s);
    EXPECT_EQ(slot.section_cursor, 1u) << "the same text keeps its place";
    EXPECT_FALSE(slot.html) << "blank html removes the stored one";
    EXPECT_FALSE(slot.clipboard_text);

    store_received_note(slot, "Another note", std::nullopt, true, std::nullopt, t0 + 2s);
    EXPECT_EQ(slot.section_cursor, 0u) << "a different text starts at the first section";
    EXPECT_EQ(slot.from_clipboard, true);

    store_received_note(slot, " \r\n\t", "<p>x</p>", false, "x", t0 + 3s);
    EXPECT_EQ(slot.text, "Another note") << "an empty note leaves the slot untouched";
    EXPECT_EQ(slot.touched_at, t0 + 2s);

    forget_received_note(slot);
    EXPECT_FALSE(slot.text || slot.html || slot.clipboard_text || slot.touched_at || slot.from_clipboard);
    EXPECT_EQ(slot.section_cursor, 0u);
}

TEST(ChoosePaste, TimeToLiveRunsFromTheLastPress) {
    struct Case {
        const char* name;
        std::vector<Clock::duration> presses;  // after the note arrived at t0
        bool kept_at_last;
    };
    const std::vector<Case> cases = {
        {"exactly thirty minutes is kept", {30min}, true},
        {"one millisecond more is forgotten", {30min + 1ms}, false},
        {"a press every twenty minutes keeps it alive", {20min, 40min, 60min, 80min}, true},
        {"the limit runs from the last press", {20min, 50min + 1ms}, false},
    };
    for (const auto& c : cases) {
        ReceivedNote slot;
        store_received_note(slot, "The note", std::nullopt, false, std::nullopt, t0);
        std::optional<PasteChoice> last;
        for (auto after : c.presses) last = press(slot, no_clipboard, t0 + after);
        EXPECT_EQ(last.has_value(), c.kept_at_last) << c.name;
        if (c.kept_at_last) {
            EXPECT_EQ(last->text, "The note") << c.name;
            EXPECT_EQ(slot.touched_at, t0 + c.presses.back()) << c.name;
        } else {
            EXPECT_FALSE(slot.text) << c.name;
        }
    }
}

TEST(ChoosePaste, ClipboardTextAgainstTheNote) {
    struct Case {
        const char* name;
        std::optional<std::string> note;             // received with its HTML
        std::optional<std::string> clipboard_at_arrival;
        std::optional<std::string> clipboard_at_press;
        std::optional<std::string> pasted;  // none: nothing to paste
        bool with_html;
        bool adopted;
    };
    const std::vector<Case> cases = {
        {"a text copied after the note wins", "The note", "The note", "Copied later", "Copied later", false, true},
        {"the note's own clipboard text pastes the note", "The note", "The note", "The note", "The note", true, false},
        {"the same text with other line ends is no newer copy", "a\nb", "a\nb", "a\r\nb\r\n", "a\nb", true, false},
        {"no note: the clipboard text is pasted", std::nullopt, std::nullopt, "Copied", "Copied", false, true},
        {"note sent while the clipboard held other text", "The note", "Old copy", "Old copy", "The note", true, false},
        {"a blank clipboard text is not adopted", "The note", "The note", " \r\n ", "The note", true, false},
        {"no note and a blank clipboard: nothing", std::nullopt, std::nullopt, "  ", std::nullopt, false, false},
        {"no note and no clipboard text: nothing", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, false},
        {"a note without a clipboard text yields to any copy", "The note", std::nullopt, "Anything", "Anything", false,
         true},
    };
    for (const auto& c : cases) {
        ReceivedNote slot;
        if (c.note) store_received_note(slot, *c.note, "<b>note</b>", false, c.clipboard_at_arrival, t0);
        auto choice = press(slot, c.clipboard_at_press, t0 + 1min);
        ASSERT_EQ(choice.has_value(), c.pasted.has_value()) << c.name;
        if (!choice) continue;
        EXPECT_EQ(choice->text, *c.pasted) << c.name;
        EXPECT_EQ(choice->html.has_value(), c.with_html) << c.name;
        EXPECT_EQ(slot.from_clipboard, c.adopted) << c.name;
        EXPECT_EQ(choice->note_text, *c.pasted) << c.name;
        EXPECT_FALSE(choice->label) << c.name;
    }
}

TEST(ChoosePaste, AnExpiredNoteGivesWayToTheClipboardText) {
    ReceivedNote slot;
    store_received_note(slot, "Old note", "<p>old</p>", false, "Copied", t0);
    auto choice = press(slot, std::string("Copied"), t0 + 31min);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->text, "Copied");
    EXPECT_FALSE(choice->html);
    EXPECT_EQ(slot.from_clipboard, true);
}

TEST(ChoosePaste, SectionModeCyclesThroughTheSections) {
    ReceivedNote slot;
    const std::string note = "Subjective: cough\nObjective: afebrile\nPlan: rest";
    store_received_note(slot, note, "<p>html</p>", false, note, t0);
    struct Expected {
        std::string text;
        std::string label;
        std::string next;
        bool last;
    };
    const std::vector<Expected> presses = {
        {"cough", "Subjective", "Objective", false},
        {"afebrile", "Objective", "Plan", false},
        {"rest", "Plan", "Subjective", true},
        {"cough", "Subjective", "Objective", false},
    };
    for (std::size_t i = 0; i < presses.size(); ++i) {
        auto choice = press(slot, note, t0 + std::chrono::minutes(i + 1), true);
        ASSERT_TRUE(choice) << i;
        EXPECT_EQ(choice->text, presses[i].text) << i;
        EXPECT_EQ(choice->label, presses[i].label) << i;
        EXPECT_EQ(choice->next_label, presses[i].next) << i;
        EXPECT_EQ(choice->last_section, presses[i].last) << i;
        EXPECT_FALSE(choice->html) << "a section never carries the note's HTML";
        EXPECT_EQ(choice->note_text, note);
    }

    auto with_heading = press(slot, note, t0 + 10min, true, false);
    ASSERT_TRUE(with_heading);
    EXPECT_EQ(with_heading->text, "Objective: afebrile");

    store_received_note(slot, note, std::nullopt, false, note, t0 + 11min);
    EXPECT_EQ(press(slot, note, t0 + 12min, true)->text, "rest") << "the same note again keeps its place";
    store_received_note(slot, "S: a\nP: b", std::nullopt, false, "S: a\nP: b", t0 + 13min);
    EXPECT_EQ(press(slot, std::string("S: a\nP: b"), t0 + 14min, true)->text, "a") << "a new note starts over";
}

TEST(ChoosePaste, SectionModeWithOneSectionPastesTheWholeNote) {
    ReceivedNote slot;
    store_received_note(slot, "Patient well, no change.", "<p>well</p>", false, std::nullopt, t0);
    auto choice = press(slot, no_clipboard, t0 + 1min, true);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->text, "Patient well, no change.");
    EXPECT_EQ(choice->html, "<p>well</p>");
    EXPECT_FALSE(choice->label);
    EXPECT_EQ(slot.section_cursor, 0u);
}

TEST(ClipboardToRestore, FourCases) {
    struct Case {
        const char* name;
        std::optional<std::string> earlier;
        std::string pasted;
        std::optional<std::string> note;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"no earlier text", std::nullopt, "Plan", "The note", std::nullopt},
        {"earlier text empty after normalising", " \r\n\t", "Plan", "The note", std::nullopt},
        {"the clipboard held the pasted text", "rest\r\n", "rest", "Plan: rest", std::nullopt},
        {"the clipboard held the note itself", "  Plan: rest\r\n", "rest", "Plan: rest", std::nullopt},
        {"another text comes back exactly as read", " user's text\r\n", "rest", "Plan: rest", " user's text\r\n"},
        {"without a note", "user's text", "rest", std::nullopt, "user's text"},
    };
    for (const auto& c : cases) EXPECT_EQ(clipboard_to_restore(c.earlier, c.pasted, c.note), c.expected) << c.name;
}

}  // namespace
}  // namespace tavo
