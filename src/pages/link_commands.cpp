// Addresses a page asks the system browser to open: only the service's own.
#include "pages/command_args.h"
#include "pages/command_bodies.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"
#include "shell/web_app.h"

namespace tavo {
namespace {

constexpr std::string_view invalid_url_text = "invalid url";

// The current environment's sign-in page: a service address on that environment's web-app
// host, the path exactly "/login", no user name or password.
bool is_sign_in_page(const WebAddress& address, Environment environment) {
    return is_service_url(address) && address.host == app_url(environment, false).host && address.path == "/login" &&
           !address.has_user_info;
}

}  // namespace

AppCommandReply open_sign_in_command(const AppCommandCall& call) {
    CommandArgs args(call.command, call.args);
    auto url = args.text("url");
    if (!url) return std::unexpected(url.error());
    auto address = parse_web_address(*url);
    if (!address) return std::unexpected(std::string(invalid_url_text));
    const Environment environment = state<AppState>(call.app).settings.lock()->environment;
    if (!is_sign_in_page(*address, environment)) return std::unexpected(std::string("only the TAVO sign-in page"));
    diag_log("sign-in: opening the browser");
    open_external_url(call.app, *address);
    return null_reply();
}

AppCommandReply open_in_browser_command(const AppCommandCall& call) {
    CommandArgs args(call.command, call.args);
    auto url = args.text("url");
    if (!url) return std::unexpected(url.error());
    auto address = parse_web_address(*url);
    if (!address) return std::unexpected(std::string(invalid_url_text));
    if (!is_service_url(*address)) return std::unexpected(std::string("only TAVO links"));
    open_external_url(call.app, *address);
    return null_reply();
}

}  // namespace tavo
