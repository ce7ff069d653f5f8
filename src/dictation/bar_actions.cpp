#include "dictation/bar_actions.h"

namespace tavo {

// The bar actions are not built yet: each is dropped.
void hud_action_dispatch(const App&, const std::string&, const std::optional<std::string>&) {}

}  // namespace tavo
