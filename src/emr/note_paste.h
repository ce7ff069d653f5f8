#pragma once
// The note paste: one press of the paste hotkey (or the tray item or launch action that does
// the same) pastes the received note, whole or its next section, into the focused field.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emr/clipboard.h"
#include "emr/received_note.h"
#include "shell/app.h"

namespace tavo {

// Body of the worker thread that paste_latest_note_start starts.
void paste_hotkey_task(const App& app);

// One press. Clears the paste busy flag at every ending, before it sets the status.
void paste_received_note(const App& app);

// What goes back on the clipboard after the press: `contents` (nothing: empty it), and the
// text to remember as the note's clipboard text (none: forget it).
struct NoteRestore {
    std::vector<platform::ClipboardItem> contents;
    std::optional<std::string> remembered;
};

// The earlier text is given back unless the clipboard held the pasted text or the note itself,
// in which case it is emptied. Without an earlier text, the other types it held (a picture,
// rich text) are put back rather than lost.
NoteRestore note_restore(const SavedClipboard& saved, std::string_view pasted, const std::string& note_text);

// The status after a paste: "Pasted note", "Pasted {} · next: {}", "Pasted {} · last section".
std::string paste_status(const PasteChoice& choice);

// A section title as the status line (and so the log) may show it: the canonical titles as
// they are, any other heading only as its log-safe label, since it is note text.
std::string section_status_label(std::string_view title);

}  // namespace tavo
