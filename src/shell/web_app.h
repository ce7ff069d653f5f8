#pragma once
// The service's web-app addresses, fixed at build time.
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace tavo {

std::string_view web_app_origin(Environment environment);
// Whether `text` parses as an absolute address (scheme and host).
bool parses_as_address(std::string_view text);

}  // namespace tavo
