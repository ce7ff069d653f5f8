/*
 * Keeps one note slot in step with two sources, the web application and the clipboard, and decides
 * what a press pastes from it. choose_paste drops an expired note, lets a differing clipboard text
 * replace the note through store_received_note, and then returns the whole note or the section at
 * the cursor. Comparisons run on normalised text, so differences that normalize_note_text removes
 * do not count as a new copy.
 */
#include "emr/received_note.h"

#include <algorithm>

#include "emr/sections.h"

namespace tavo {

void store_received_note(ReceivedNote& slot, std::string_view text, std::optional<std::string_view> html,
                         bool from_clipboard, std::optional<std::string_view> clipboard_text,
                         std::chrono::steady_clock::time_point now) {
    std::string normalized = normalize_note_text(text);
    if (normalized.empty()) return;
    std::string_view trimmed_html = html ? trim_note_space(*html) : std::string_view();
    if (!trimmed_html.empty()) {
        slot.html = std::string(trimmed_html);
    } else {
        slot.html.reset();
    }
    // Compared before slot.text is overwritten below; after the move the old and new note could no
    // longer be told apart.
    if (slot.text != normalized) slot.section_cursor = 0;
    slot.text = std::move(normalized);
    slot.from_clipboard = from_clipboard;
    slot.touched_at = now;
    if (clipboard_text) {
        slot.clipboard_text = normalize_note_text(*clipboard_text);
    } else {
        slot.clipboard_text.reset();
    }
}

void remember_clipboard_text(ReceivedNote& slot, std::string_view text) {
    slot.clipboard_text = normalize_note_text(text);
}

void forget_received_note(ReceivedNote& slot) {
    slot.text.reset();
    slot.html.reset();
    slot.clipboard_text.reset();
    slot.touched_at.reset();
    slot.section_cursor = 0;
    slot.from_clipboard.reset();
}

std::optional<std::string> clipboard_to_restore(const std::optional<std::string>& earlier, std::string_view pasted,
                                                const std::optional<std::string>& note_text) {
    if (!earlier) return std::nullopt;
    const std::string before = normalize_note_text(*earlier);
    if (before.empty()) return std::nullopt;
    if (before == normalize_note_text(pasted)) return std::nullopt;
    if (note_text && *note_text == before) return std::nullopt;
    // Gives back the text as it was read, not the normalised form used for the comparisons.
    return *earlier;
}

std::optional<PasteChoice> choose_paste(ReceivedNote& slot, const std::optional<std::string>& earlier,
                                        bool section_mode, bool strip_section_headings, std::uint64_t ttl_minutes,
                                        std::chrono::steady_clock::time_point now) {
    // Far beyond any setting, and small enough never to overflow the clock's count.
    const auto ttl = std::chrono::minutes(std::min<std::uint64_t>(ttl_minutes, 100'000'000));
    // Runs before the clipboard is looked at: forgetting also clears the remembered clipboard
    // text, so a non-blank clipboard is then adopted as a fresh note.
    if (slot.touched_at && now - *slot.touched_at > ttl) forget_received_note(slot);

    if (earlier) {
        const std::string copied = normalize_note_text(*earlier);
        if (!copied.empty() && (!slot.text || !slot.clipboard_text || *slot.clipboard_text != copied))
            store_received_note(slot, *earlier, std::nullopt, true, *earlier, now);
    }
    if (!slot.text) return std::nullopt;
    slot.touched_at = now;

    PasteChoice choice;
    choice.note_text = *slot.text;
    if (section_mode) {
        auto sections = note_to_sections(*slot.text);
        const std::uint64_t n = sections.size();
        // A note with one section or none falls through to the whole-note paste and leaves the
        // cursor alone.
        if (n > 1) {
            // The remainder keeps i within the sections. With n = 3 and the cursor at 2, i is 2,
            // the cursor wraps to 0, next_label is the title of section 0 and last_section is
            // true.
            const std::uint64_t i = slot.section_cursor % n;
            slot.section_cursor = i + 1 == n ? 0 : i + 1;
            const auto& section = sections[i];
            choice.text = strip_section_headings ? section.text : section.text_with_heading;
            choice.label = section.title;
            choice.next_label = sections[(i + 1) % n].title;
            choice.last_section = i + 1 == n;
            return choice;
        }
    }
    choice.text = *slot.text;
    choice.html = slot.html;
    return choice;
}

}  // namespace tavo
