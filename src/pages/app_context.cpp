#include "pages/app_context.h"

namespace tavo {

// The context holds nothing yet.
void build_app_context() {}

}  // namespace tavo
