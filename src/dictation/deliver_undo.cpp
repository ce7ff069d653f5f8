/*
 * Pastes text with a record of the field it went into, and later uses that record to check the
 * field or undo the paste. The record holds the element and its whole text as read back after the
 * paste, and both later steps compare the field against that text. The check sends no keys, and
 * the undo does not repeat the check's tests of front process and focus, so those have to be made
 * before it.
 */
#include "dictation/deliver_undo.h"

#include "emr/focus_paste.h"
#include "emr/focused_edit.h"
#include "emr/paste_clock.h"
#include "emr/paste_keys.h"
#include "emr/ui_automation.h"
#include "emr/window_info.h"
#include "settings/settings_unicode.h"

namespace tavo {

using namespace std::chrono_literals;

namespace {

// Twelve reads 50 ms apart give the application about 600 ms, plus the time of the reads, to carry
// out the undo.
constexpr int undo_reads = 12;
constexpr auto undo_read_gap = 50ms;

// Turns CRLF and a lone CR into LF, so "a\r\nb\rc" becomes "a\nb\nc". The extra step over the LF
// keeps a pair from becoming two line ends.
std::string unix_line_ends(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
            continue;
        }
        out += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return out;
}

std::optional<std::uint32_t> positive_pid(std::int32_t pid) {
    if (pid <= 0) return std::nullopt;
    return static_cast<std::uint32_t>(pid);
}

}  // namespace

std::string undo_result_text(UndoResult result) {
    switch (result) {
        case UndoResult::Done: return "Done";
        case UndoResult::Changed: return "Changed";
        case UndoResult::Unknown: break;
    }
    return "Unknown";
}

bool same_text_ignoring_line_ends(std::string_view a, std::string_view b) {
    return unix_line_ends(a) == unix_line_ends(b);
}

// Code points above 0xFFFF take two UTF-16 units, so "é" counts 1 and an emoji such as U+1F600
// counts 2.
std::size_t utf16_length(std::string_view utf8) {
    std::size_t units = 0;
    for (std::size_t pos = 0; pos < utf8.size();) units += next_code_point(utf8, pos) > 0xFFFF ? 2 : 1;
    return units;
}

std::pair<PasteOutcome, std::optional<UndoRecord>> paste_with_undo_record(const App& app, const std::string& text,
                                                                          std::int32_t pid,
                                                                          std::chrono::milliseconds restore_delay) {
    FocusPasteResult pasted = paste_into_focus(app, text, positive_pid(pid), restore_delay);
    if (!std::holds_alternative<Pasted>(pasted.outcome)) return {pasted.outcome, std::nullopt};
    UndoRecord record{.text = text, .element = focused_edit(app), .after = std::nullopt, .pid = pid};
    // Stays empty when the field cannot be read; the check then answers Unknown at best and the
    // undo refuses.
    if (record.element) record.after = element_value_text(app, record.element);
    return {pasted.outcome, std::move(record)};
}

// Done here means the text is still as it was after the paste. Another process in front or another
// focused field gives Changed, while a field that cannot be read gives Unknown.
UndoResult check_pasted_unchanged(const App& app, const UndoRecord& record) {
    const std::optional<std::uint32_t> front = foreground_process_id(app);
    if (!front || !positive_pid(record.pid) || *front != *positive_pid(record.pid)) return UndoResult::Changed;
    if (!record.element || !record.after) return UndoResult::Unknown;
    const platform::ElementRef focused = focused_edit(app);
    if (!focused || !same_element(app, focused, record.element)) return UndoResult::Changed;
    const std::optional<std::string> now = element_value_text(app, record.element);
    if (!now) return UndoResult::Unknown;
    return same_text_ignoring_line_ends(*now, *record.after) ? UndoResult::Done : UndoResult::Changed;
}

bool undo_pasted_text(const App& app, const UndoRecord& record) {
    if (!record.element || !record.after) return false;
    // A modifier still held down would combine with the undo chord and make it a different
    // shortcut.
    if (!wait_modifiers_up(app)) return false;
    if (!press_key_on_main(app, PressKey::Undo, chord_deadline, positive_pid(record.pid))) return false;
    for (int read = 0; read < undo_reads; ++read) {
        const std::optional<std::string> now = element_value_text(app, record.element);
        if (!now) return false;
        // The key press can return before the application has acted, so an unchanged field means
        // wait and read again, not failure.
        if (!same_text_ignoring_line_ends(*now, *record.after)) {
            // The text must have shrunk by exactly the pasted length: 120 units after the paste
            // and 20 pasted leave 100. If the pasted text does not occur in the recorded field
            // text as such, any change is accepted.
            return utf16_length(*now) + utf16_length(record.text) == utf16_length(*record.after) ||
                   record.after->find(record.text) == std::string::npos;
        }
        paste_clock().sleep(undo_read_gap);
    }
    return false;
}

}  // namespace tavo
