#include "dictation/visit_errors.h"

namespace tavo {

void show_visit_error(const App&, std::string_view) {}

}  // namespace tavo
