#pragma once
// The text field that has the keyboard focus in another application.
#include "platform/accessibility_tree.h"
#include "shell/app.h"

namespace tavo {

// The focused element when it takes typed text: editable and not read-only, offering a text
// interface, or without one a single-line or password entry. A state set that cannot be read
// is not editable, and a terminal never counts (a Ctrl+C there would interrupt its program).
// Worker threads only.
platform::ElementRef focused_edit(const App& app);

// The rule itself, on what the tree reported.
bool takes_typed_text(const std::optional<platform::EditTraits>& traits);

}  // namespace tavo
