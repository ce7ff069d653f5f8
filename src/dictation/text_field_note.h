#pragma once
// The text field that a dictation's result will be delivered to, noted when it starts and
// when it stops.
#include <cstdint>

#include "shell/app.h"

namespace tavo {

// Clears the noted field and, when the front application is known, notes its focused text field.
void note_text_field_start(const App& app);

// Notes the focused text field of `pid`: up to 5 looks, 250 ms apart, on delay threads (the
// field is read only while `pid` is in front). Returns at once.
void note_text_field(const App& app, std::uint32_t pid);

}  // namespace tavo
