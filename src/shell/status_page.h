#pragma once
// The address of the local status page, which the main window shows first and whenever the
// web application fails to load: it probes the service from the web view and then replaces
// itself with the target.
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace tavo {

// "tavo-page://local/status.html?env=…&target=…[&reason=…]", form-encoded in that order.
// The reason is "load" (the page-load watchdog) or "server-{}" (a server error).
std::string status_page_url(Environment environment, std::string_view target,
                            std::optional<std::string_view> reason);

}  // namespace tavo
