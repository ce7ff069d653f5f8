#pragma once
// The note last handed over by the web application (or adopted from the clipboard), kept in
// memory only. The slot is empty at start and after the note is forgotten.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "emr/paste_clock.h"
#include "emr/sections.h"

namespace tavo {

struct ReceivedNote {
    // The note, line ends normalised and trimmed; absent means no note.
    std::optional<std::string> text;
    // The note as HTML, trimmed; absent when none was given or it was blank.
    std::optional<std::string> html;
    // Normalised text that belongs to the note on the clipboard or was already seen there;
    // a different clipboard text at the next press counts as a newer copy.
    std::optional<std::string> clipboard_text;
    // When the note was stored or last pasted; its time to live runs from here.
    std::optional<std::chrono::steady_clock::time_point> touched_at;
    // The section the next press pastes in section mode.
    std::uint64_t section_cursor = 0;
    // True when a press adopted the clipboard text as the note; absent while the slot is empty.
    std::optional<bool> from_clipboard;

    bool has_note() const { return text.has_value(); }
};

// Stores a note handed over by the web application (from_clipboard false) or adopted from
// the clipboard (true). An empty text after normalising leaves the slot untouched; the same
// text again keeps the section position. The caller holds the note lock.
void store_received_note(ReceivedNote& slot, std::string_view text, std::optional<std::string_view> html,
                         bool from_clipboard, std::optional<std::string_view> clipboard_text,
                         std::chrono::steady_clock::time_point now = paste_clock().now());

// Remembers `text` (normalised) as the clipboard's text that belongs to the note.
void remember_clipboard_text(ReceivedNote& slot, std::string_view text);

// Empties the slot.
void forget_received_note(ReceivedNote& slot);

// The text to give back after a paste, or none when the clipboard is to be emptied: none
// when there was no earlier text, or it was the pasted text or the note itself.
std::optional<std::string> clipboard_to_restore(const std::optional<std::string>& earlier, std::string_view pasted,
                                                const std::optional<std::string>& note_text);

// What one press pastes.
struct PasteChoice {
    std::string text;
    std::optional<std::string> html;  // the whole note's HTML; never with a section
    // Section mode: the title of the pasted section and of the one the next press pastes.
    std::optional<std::string> label;
    std::optional<std::string> next_label;
    bool last_section = false;
    std::string note_text;  // the note as it stands, for the restore decision
};

// The decisions of a press, under the note lock: the time to live (a note older than
// `ttl_minutes` is forgotten; exactly that old is kept), a newer clipboard text (`earlier`,
// read before the lock) winning, the refresh, and the whole note or the next section.
// None when there is nothing to paste.
std::optional<PasteChoice> choose_paste(ReceivedNote& slot, const std::optional<std::string>& earlier,
                                        bool section_mode, bool strip_section_headings, std::uint64_t ttl_minutes,
                                        std::chrono::steady_clock::time_point now);

}  // namespace tavo
