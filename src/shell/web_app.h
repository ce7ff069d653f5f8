#pragma once
// The service's web-app addresses, fixed at build time, and the checks every address from a
// page goes through before anything is opened.
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"
#include "shell/app.h"

namespace tavo {

std::string_view web_app_origin(Environment environment);
// Whether `text` parses as an absolute address (scheme and host).
bool parses_as_address(std::string_view text);

// An absolute address as the URL parser read it, after syntax normalisation (scheme and host
// lower-cased, percent escapes of unreserved characters decoded, dot segments removed).
// `text` is that parser's serialisation of the same address: what was checked is what is
// handed on.
struct WebAddress {
    std::string text;
    std::string scheme;
    std::string host;  // empty when the address has none (mailto:, ...)
    std::string port;  // as written; empty when none
    std::string path;  // "/a/b"; empty when none
    bool has_user_info = false;
    bool operator==(const WebAddress&) const = default;
};

// Parses an absolute address (one with a scheme). Text with control characters, white space
// or backslashes is refused outright: other parsers read those differently, and the address
// must mean the same to the browser as to this check.
std::optional<WebAddress> parse_web_address(std::string_view text);

// https, on the service domain itself or on a host that ends with "." and the domain.
bool is_service_url(const WebAddress& address);

// The environment's home address, or its new-visit address.
WebAddress app_url(Environment environment, bool new_visit);

// Hands the address to the system opener when its scheme is http, https, mailto or whatsapp;
// other schemes are ignored. The opener waits for the desktop's answer, so it runs on a
// thread of its own; its error is ignored.
void open_external_url(const App& app, const WebAddress& address);

}  // namespace tavo
