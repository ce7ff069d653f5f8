#pragma once
// A paste that can be checked and taken back later: the field it went into, what the field
// held right after, and the two checks (still unchanged? undo it) that guard every later
// keystroke into that field.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "dictation/ptt_state.h"
#include "emr/paste_outcome.h"
#include "shell/app.h"

namespace tavo {

enum class UndoResult { Done, Changed, Unknown };

// "Done", "Changed" or "Unknown", as log lines write it.
std::string undo_result_text(UndoResult result);

// Equal once every CR LF and then every lone CR is read as LF.
bool same_text_ignoring_line_ends(std::string_view a, std::string_view b);

// The length of UTF-8 text in UTF-16 code units (a code point above U+FFFF counts 2).
std::size_t utf16_length(std::string_view utf8);

// paste_into_focus of `text` into `pid` (-1: nobody); when pasted, the record of the focused
// field and its value right after. Worker threads only.
std::pair<PasteOutcome, std::optional<UndoRecord>> paste_with_undo_record(const App& app, const std::string& text,
                                                                          std::int32_t pid,
                                                                          std::chrono::milliseconds restore_delay);

// Done while the record's application is in front with the same field focused, holding what
// the paste left; Changed when any of that moved; Unknown when the field cannot be read.
UndoResult check_pasted_unchanged(const App& app, const UndoRecord& record);

// Ctrl+Z into the record's field (only while its application is still in front at the key),
// then whether the value went back by exactly the pasted text.
bool undo_pasted_text(const App& app, const UndoRecord& record);

}  // namespace tavo
