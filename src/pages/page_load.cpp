#include "pages/page_load.h"

namespace tavo {

// The page-load report is not built yet: a report changes nothing.
void page_loaded(const App&, std::optional<std::uint16_t>) {}

}  // namespace tavo
