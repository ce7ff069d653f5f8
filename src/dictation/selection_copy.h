#pragma once
// The text selected in the focused field when a dictation starts: copied with Ctrl+C and the
// user's clipboard put back, so the dictation rewrites the selection instead of writing a report.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/app.h"

namespace tavo {

// The non-blank lines of a text, at least 1.
std::size_t selection_line_count(std::string_view text);
// "Editing {n} selected line{s}".
std::string selection_title(std::size_t lines);

// 60 ms after the start (the key's own press has reached the application), copies the
// selection and, while session `id` still records, keeps it for the stop command and names
// it on a listening or connecting bar. Returns at once.
void capture_selection(const App& app, std::uint64_t id, bool allowed);

// The step after the wait, on the calling worker thread.
void capture_selection_now(const App& app, std::uint64_t id, bool allowed);

// The selected text of the focused text field, or none. Only when `allowed` (toggle mode, or
// Right Ctrl as the dictation key: any other key still held would turn Ctrl+C into another
// chord) and never in a terminal. Holds the clipboard lock from the save to the restore, puts
// the user's contents back only when the copy changed them, and never logs the text. Worker
// threads only.
std::optional<std::string> copy_selection(const App& app, bool allowed);

}  // namespace tavo
