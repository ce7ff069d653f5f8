#include "dictation/ptt_channel.h"

namespace tavo {

// Seam: the dictation channel to the engine is not built yet.
bool send_ptt_command(const App&, const nlohmann::ordered_json&) { return false; }

}  // namespace tavo
