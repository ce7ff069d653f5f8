#pragma once
// The paste into whatever field has the focus in the application a text was meant for, with
// the checks that tell a paste that arrived from one the field ignored.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "emr/paste_outcome.h"
#include "platform/accessibility_tree.h"
#include "shell/app.h"

namespace tavo {

struct FocusPasteResult {
    PasteOutcome outcome;
    std::size_t length = 0;  // bytes pasted (for Pasted)
    std::uint32_t pid = 0;   // the target process (for Pasted)
};

// Pastes `text` into process `target_pid` (none: no process can match, so it is only copied).
// Another process in front, now or when Ctrl+V would be pressed: Copied(FocusChanged) and no
// key is sent. A focused editable field whose value stays the same after the paste did not
// take it: Copied(NotPasted) with the text on the clipboard again. A field that cannot be
// read counts as pasted. Worker threads only.
FocusPasteResult paste_into_focus(const App& app, std::string_view text, std::optional<std::uint32_t> target_pid,
                                  std::chrono::milliseconds restore_delay);

// Whether the element's value moves off `before` within 12 reads 50 ms apart; an unreadable
// value counts as changed.
bool wait_value_change(const App& app, const platform::ElementRef& element, const std::string& before);

}  // namespace tavo
