#include "emr/send_to_emr.h"

namespace tavo {

// Send to EMR is not built yet: the trigger starts nothing.
void send_to_emr_start(const App&, bool, std::uint32_t) {}

}  // namespace tavo
