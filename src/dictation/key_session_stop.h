#pragma once
// The stop step of the push-to-talk key session: what a release that finishes a dictation
// does once the session is writing.
#include <cstdint>

#include "shell/app.h"

namespace tavo {

// Notes the release, follows a change of the front application, notes the text field again,
// sends the stop with the selection captured for a rewrite and shows the writing card.
void key_session_stop_step(const App& app, std::uint64_t id);

}  // namespace tavo
