/*
 * Compares an address with the two build-time origins, either by its parsed parts or as plain
 * origin text.
 */
#include "shell/web_app_address.h"

namespace tavo {
namespace {

bool is_web_app_host(std::string_view host) {
    for (Environment environment : {Environment::Production, Environment::Staging}) {
        // The host is taken from the parsed home address, so both sides have been through the same
        // normalisation and lower-casing.
        if (host == app_url(environment, false).host) return true;
    }
    return false;
}

}  // namespace

bool is_web_app_address(const WebAddress& address) {
    return address.scheme == "https" && !address.has_user_info && (address.port.empty() || address.port == "443") &&
           is_web_app_host(address.host);
}

bool is_web_app_origin(std::string_view origin) {
    return origin == web_app_origin(Environment::Production) || origin == web_app_origin(Environment::Staging);
}

}  // namespace tavo
