#include "settings/apply.h"

namespace tavo {

// Seam: the apply step is not built yet; until it is, a change is neither written nor stored.
std::expected<void, std::string> apply_settings(const App&, Settings) {
    return std::unexpected("settings could not be applied yet");
}

}  // namespace tavo
