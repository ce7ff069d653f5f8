#pragma once
// The note last handed over by the web application (or adopted from the clipboard), kept in
// memory only. The slot is empty at start and after the note is forgotten.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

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

}  // namespace tavo
