/*
 * Handles links of the program's own scheme. The framework's listener delivers a JSON array of
 * links to deep_link_event, which checks the whole array before acting on any link. Each link is
 * first tried as a browser sign-in return, which sends the main window to a web address built from
 * its code and state. Otherwise it is read as an action word, filtered by allowed_link_action and
 * dispatched. The parsing helpers hand out copied strings, so nothing points into parser memory
 * afterwards.
 */
#include "shell/links.h"

#include <uriparser/Uri.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include "pages/app_context.h"
#include "platform/framework.h"
#include "settings/settings_unicode.h"
#include "shell/app_state.h"
#include "shell/bring_to_front.h"
#include "shell/diag_log.h"
#include "shell/main_window.h"
#include "shell/status_page.h"
#include "shell/web_app.h"

namespace tavo {
namespace {

constexpr std::string_view link_scheme = "tavo";
// Both ends are allowed, and lengths are measured after percent decoding.
constexpr std::size_t code_min = 32, code_max = 128;
constexpr std::size_t state_min = 16, state_max = 256;

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Parser ranges are pointer pairs into the parsed text without a terminating NUL; an absent part
// has null pointers and gives an empty string.
std::string range_text(const UriTextRangeA& range) {
    if (range.first == nullptr || range.afterLast == nullptr) return {};
    return std::string(range.first, range.afterLast);
}

// The parts of a link that decide what it means.
struct LinkParts {
    std::string scheme;  // lower-cased
    std::string host;    // as written; empty when there is none
    std::string path;    // as written, leading "/" kept
    std::string query;   // without "?"
};

std::optional<LinkParts> parse_link(std::string_view text) {
    // The parsed ranges point into this copy, so it must live until the last range_text call.
    std::string copy(text);
    UriUriA uri;
    const char* error = nullptr;
    if (uriParseSingleUriA(&uri, copy.c_str(), &error) != URI_SUCCESS) return std::nullopt;
    LinkParts parts;
    parts.scheme = ascii_lower(range_text(uri.scheme));
    parts.host = range_text(uri.hostText);
    // The parser keeps path segments without slashes, so the leading one is put back here:
    // "tavo:/settings" gives "/settings", while "tavo:settings" gives "settings".
    if (uri.hostText.first != nullptr || uri.absolutePath) parts.path = "/";
    for (const UriPathSegmentA* segment = uri.pathHead; segment != nullptr; segment = segment->next) {
        if (segment != uri.pathHead) parts.path += '/';
        parts.path += range_text(segment->text);
    }
    parts.query = range_text(uri.query);
    uriFreeUriMembersA(&uri);
    if (parts.scheme.empty()) return std::nullopt;
    return parts;
}

// Percent escapes decoded and "+" read as a space. The length comes from the decoder, so an
// escaped NUL stays in the text (and fails the token check) instead of cutting it short.
std::string form_decode(std::string_view text) {
    std::string buffer(text);
    // Decoding never lengthens the text, so it works in place: "a%2Bb+c" shrinks from 7 characters
    // to "a+b c" with 5.
    const char* end = uriUnescapeInPlaceExA(buffer.data(), URI_TRUE, URI_BR_DONT_TOUCH);
    buffer.resize(static_cast<std::size_t>(end - buffer.data()));
    return buffer;
}

// The value of the first form pair named exactly `name`.
std::optional<std::string> first_form_value(std::string_view query, std::string_view name) {
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t amp = query.find('&', start);
        if (amp == std::string_view::npos) amp = query.size();
        // Pairs are split before decoding, so an escaped "&" or "=" stays inside its value:
        // "code=a%26b" gives "a&b".
        std::string_view pair = query.substr(start, amp - start);
        if (!pair.empty()) {
            std::size_t eq = pair.find('=');
            std::string key = form_decode(pair.substr(0, eq));
            // A name without "=" gives an empty string, unlike a missing name, which gives
            // nullopt. Of "code=a&code=b" the first wins.
            if (key == name) return eq == std::string_view::npos ? std::string() : form_decode(pair.substr(eq + 1));
        }
        start = amp + 1;
    }
    return std::nullopt;
}

std::string without_leading_slashes(std::string_view path) {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    return std::string(path);
}

std::string form_encoded_pairs(const SignInReturn& accepted) {
    // The list is linked from its end, so `code` points to `state` and the text reads
    // "code=…&state=…". The nodes borrow the strings of `accepted`.
    UriQueryListA state{"state", accepted.state.c_str(), nullptr};
    UriQueryListA code{"code", accepted.code.c_str(), &state};
    char* text = nullptr;
    if (uriComposeQueryMallocExA(&text, &code, URI_TRUE, URI_FALSE) != URI_SUCCESS || text == nullptr) return {};
    std::string out(text);
    // The library allocated the text with malloc, so it is released with free once copied.
    std::free(text);
    return out;
}

bool main_exists(const App& app) {
    platform::Framework* fw = app.framework;
    // No answer within the deadline counts as no window.
    return platform::run_on_main_and_wait_for<bool>(*fw, window_op_deadline, [fw] {
               return fw->window_exists(std::string(main_label));
           }).value_or(false);
}

Environment current_environment(const App& app) { return state<AppState>(app).settings.lock()->environment; }

void return_sign_in(const App& app, const SignInReturn& accepted) {
    Environment environment = current_environment(app);
    // Names neither the code nor the state, which keeps both out of the log.
    diag_log("sign-in: browser sign-in returned to the app");
    auto address = sign_in_address(environment, accepted);
    if (!address) return;
    if (!main_exists(app)) {
        // Stored before the window is opened, so that the address is already there when the new
        // window looks for its first page.
        state<AppState>(app).pending_main_url.set(std::move(*address));
        show_main_window(app, LaunchAction::Open);
        return;
    }
    std::string url = status_page_url(current_environment(app), *address, std::nullopt);
    platform::Framework* fw = app.framework;
    (void)platform::run_on_main_and_wait_for<std::expected<void, std::string>>(
        *fw, window_op_deadline, [fw, url] { return fw->window_ops().navigate(std::string(main_label), url); });
    bring_to_front(app, std::string(main_label));
}

}  // namespace

void register_link_schemes(const App& app) {
    auto& links = app.fw().link_schemes();
    const AppContext* context = app_context();
    std::vector<std::string> schemes =
        context ? context->config.link_schemes : std::vector<std::string>{std::string(link_scheme)};
    (void)links.register_schemes(schemes);
    App copy = app;
    // The listener outlives this call, so it holds its own App copy instead of the caller's
    // reference.
    links.listen([copy](const std::string& payload) { deep_link_listener(copy, payload); });
}

void deliver_second_start_links(const App& app, const std::vector<std::string>& arguments) {
    app.fw().link_schemes().take_second_start(arguments);
}

std::vector<std::string> start_links(const App& app) {
    // A failed query looks the same as a start without links.
    return app.fw().link_schemes().start_links().value_or(std::vector<std::string>{});
}

// An empty text passes, so callers check the length as well.
bool is_token_text(std::string_view text) {
    for (char c : text) {
        bool token = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!token) return false;
    }
    return true;
}

LaunchAction deep_link_action(const std::string& link) {
    auto parts = parse_link(trim_white_space(link));
    if (!parts || parts->scheme != link_scheme) return LaunchAction::None;
    return action_word(!parts->host.empty() ? parts->host : parts->path);
}

std::optional<SignInReturn> sign_in_return(const std::string& link) {
    auto parts = parse_link(trim_white_space(link));
    if (!parts || parts->scheme != link_scheme) return std::nullopt;
    std::string word = !parts->host.empty() ? parts->host : without_leading_slashes(parts->path);
    // The word is compared without regard to case, and a host wins over the path.
    if (ascii_lower(word) != "auth") return std::nullopt;
    auto code = first_form_value(parts->query, "code");
    auto state = first_form_value(parts->query, "state");
    if (!code || !state) return std::nullopt;
    if (code->size() < code_min || code->size() > code_max || !is_token_text(*code)) return std::nullopt;
    if (state->size() < state_min || state->size() > state_max || !is_token_text(*state)) return std::nullopt;
    return SignInReturn{std::move(*code), std::move(*state)};
}

LaunchAction allowed_link_action(LaunchAction action) {
    // A link can be opened from outside the program, so pasting and sending are left to the other
    // triggers; every other action passes unchanged.
    if (action != LaunchAction::Paste && action != LaunchAction::SendToEmr) return action;
    diag_log(fmt::format("link: {} is not run from a link", launch_action_name(action)));
    return LaunchAction::None;
}

LaunchAction start_link_action(const std::string& link) { return allowed_link_action(deep_link_action(link)); }

std::optional<std::string> sign_in_address(Environment environment, const SignInReturn& accepted) {
    std::string fragment = form_encoded_pairs(accepted);
    if (fragment.empty()) return std::nullopt;
    // Trailing slashes are dropped so that exactly one separates the origin from the page name.
    std::string origin(web_app_origin(environment));
    while (!origin.empty() && origin.back() == '/') origin.pop_back();
    // The pairs go after "#", because a browser does not send the fragment to the server with the
    // page request.
    auto address = parse_web_address(origin + "/desktop-signed-in#" + fragment);
    if (!address) return std::nullopt;
    return address->text;
}

void deep_link_listener(const App& app, const std::string& payload_json) { deep_link_event(app, payload_json); }

void deep_link_event(const App& app, const std::string& payload_json) {
    // With exceptions turned off, malformed JSON comes back as a discarded value and is ignored.
    auto payload = nlohmann::json::parse(payload_json, nullptr, false);
    if (payload.is_discarded() || !payload.is_array()) return;
    std::vector<std::string> links;
    for (const auto& element : payload) {
        // One bad element drops the whole payload: a valid link followed by a number runs nothing.
        if (!element.is_string()) return;
        std::string link = element.get<std::string>();
        if (!parse_link(link)) return;
        links.push_back(std::move(link));
    }
    for (const std::string& link : links) {
        // A sign-in link with a bad code or state falls through to the action words, where "auth"
        // is unknown and gives None, so nothing runs.
        if (auto accepted = sign_in_return(link)) {
            return_sign_in(app, *accepted);
            continue;
        }
        LaunchAction action = allowed_link_action(deep_link_action(link));
        if (action != LaunchAction::None) dispatch_action(app, action);
    }
}

}  // namespace tavo
