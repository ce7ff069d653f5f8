#pragma once
// Whether an address is a page of the web application itself: https on the production or the
// staging web-app host exactly (no other port, no user part). Only these pages are watched
// and sent to the status page: the status page may probe no other host, so sending a page of
// another service host there would leave the window on it for good.
#include <string_view>

#include "shell/web_app.h"

namespace tavo {

bool is_web_app_address(const WebAddress& address);
// The same for an origin as the web view reports it ("scheme://host[:port]").
bool is_web_app_origin(std::string_view origin);

}  // namespace tavo
