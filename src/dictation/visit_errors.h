#pragma once
// Visit errors on the dictation bar.
#include <string_view>

#include "shell/app.h"

namespace tavo {

// Shows the visit error `code` ("lost": the page that was recording went away) on the bar.
// The bar's visit view is not built yet, so nothing is shown for now.
void show_visit_error(const App& app, std::string_view code);

}  // namespace tavo
