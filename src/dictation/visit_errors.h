#pragma once
// Visit errors on the dictation bar.
#include <string_view>

#include "dictation/ptt_state.h"
#include "shell/app.h"

namespace tavo {

// The error card of a visit error code; every unknown code reads as "failed". The review
// action is offered only with `has_visit_id` (a note or visit error named the service's visit).
CardSpec visit_error_card(std::string_view code, bool has_visit_id);

// Shows the visit error `code` ("lost": the page that was recording went away) on the bar.
void show_visit_error(const App& app, std::string_view code);

}  // namespace tavo
