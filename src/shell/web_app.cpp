/*
 * Reads addresses with uriparser and decides which may be opened. parse_web_address is the gate:
 * it refuses odd characters, parses, normalises, and copies the parts into a WebAddress that owns
 * its strings. The service check, the home address and the system opener all work on that result
 * and rely on its lower-cased scheme and host. The web app's own origins come from the build
 * values and pass through the same parser.
 */
#include "shell/web_app.h"

#include <uriparser/Uri.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "build_values.h"
#include "platform/threads.h"

namespace tavo {
namespace {

// Owns a parsed address; the members point into the text it was parsed from until the
// normalisation makes them its own.
class ParsedUri {
public:
    // uri_ points into text_, so the text is moved into the member first and parsed there, not
    // from the argument.
    explicit ParsedUri(std::string text) : text_(std::move(text)) {
        const char* error = nullptr;
        ok_ = uriParseSingleUriA(&uri_, text_.c_str(), &error) == URI_SUCCESS;
    }
    ~ParsedUri() {
        // A failed parse leaves nothing to free, so only a successful one is released.
        if (ok_) uriFreeUriMembersA(&uri_);
    }
    // A copy would point into the other object's text and free the same members a second time.
    ParsedUri(const ParsedUri&) = delete;
    ParsedUri& operator=(const ParsedUri&) = delete;

    bool ok() const { return ok_; }
    UriUriA& uri() { return uri_; }

private:
    std::string text_;
    UriUriA uri_{};
    bool ok_ = false;
};

std::string range_text(const UriTextRangeA& range) {
    if (range.first == nullptr || range.afterLast == nullptr) return {};
    return std::string(range.first, range.afterLast);
}

bool range_present(const UriTextRangeA& range) { return range.first != nullptr; }

std::string ascii_lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

std::optional<std::string> serialise(const UriUriA& uri) {
    int needed = 0;
    if (uriToStringCharsRequiredA(&uri, &needed) != URI_SUCCESS) return std::nullopt;
    std::string out(static_cast<std::size_t>(needed) + 1, '\0');
    int written = 0;
    if (uriToStringA(out.data(), &uri, needed + 1, &written) != URI_SUCCESS) return std::nullopt;
    out.resize(static_cast<std::size_t>(written > 0 ? written - 1 : 0));
    return out;
}

bool refused_character(unsigned char c) { return c <= 0x20 || c == 0x7F || c == '\\'; }

}  // namespace

std::string_view web_app_origin(Environment environment) {
    return environment == Environment::Staging ? build::staging_origin : build::production_origin;
}

bool parses_as_address(std::string_view text) {
    std::string copy(text);
    UriUriA uri;
    const char* error = nullptr;
    if (uriParseSingleUriA(&uri, copy.c_str(), &error) != URI_SUCCESS) return false;
    // The answer is worked out before the members are freed. "mailto:a@b" has a scheme but no
    // host, so it counts as not absolute here, though parse_web_address accepts it.
    bool absolute = uri.scheme.first != nullptr && uri.hostText.first != nullptr &&
                    uri.hostText.afterLast != uri.hostText.first;
    uriFreeUriMembersA(&uri);
    return absolute;
}

std::optional<WebAddress> parse_web_address(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (std::any_of(text.begin(), text.end(), [](char c) { return refused_character(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    ParsedUri parsed{std::string(text)};
    if (!parsed.ok()) return std::nullopt;
    UriUriA& uri = parsed.uri();
    if (!range_present(uri.scheme) || uri.scheme.first == uri.scheme.afterLast) return std::nullopt;
    // Normalising comes before any part is read, so the text and the separate fields all describe
    // the same form of the address.
    if (uriNormalizeSyntaxA(&uri) != URI_SUCCESS) return std::nullopt;

    WebAddress address;
    auto serialised = serialise(uri);
    if (!serialised) return std::nullopt;
    address.text = std::move(*serialised);
    address.scheme = ascii_lower(range_text(uri.scheme));
    address.host = ascii_lower(range_text(uri.hostText));
    address.port = range_text(uri.portText);
    address.has_user_info = range_present(uri.userInfo);
    if (range_present(uri.hostText) || uri.absolutePath) {
        for (const UriPathSegmentA* segment = uri.pathHead; segment != nullptr; segment = segment->next) {
            address.path += '/';
            address.path += range_text(segment->text);
        }
    } else {
        for (const UriPathSegmentA* segment = uri.pathHead; segment != nullptr; segment = segment->next) {
            if (segment != uri.pathHead) address.path += '/';
            address.path += range_text(segment->text);
        }
    }
    return address;
}

bool is_service_url(const WebAddress& address) {
    if (address.scheme != "https") return false;
    const std::string domain = ascii_lower(std::string(build::service_domain));
    if (address.host == domain) return true;
    // The leading dot keeps out a longer name that merely ends in the same letters, and the size
    // test below asks for at least one character before the dot.
    const std::string suffix = "." + domain;
    return address.host.size() > suffix.size() && address.host.ends_with(suffix);
}

WebAddress app_url(Environment environment, bool new_visit) {
    std::string text = new_visit ? fmt::format("{}/visits?openNewVisit=true", web_app_origin(environment))
                                 : std::string(web_app_origin(environment));
    auto address = parse_web_address(text);
    // The origin is a build value, so text that does not parse is a broken build; the program
    // stops instead of running without a home address.
    if (!address) {
        std::fprintf(stderr, "[tavo-desktop] valid TAVO url: %s\n", text.c_str());
        std::abort();
    }
    return *address;
}

void open_external_url(const App& app, const WebAddress& address) {
    static constexpr std::array<std::string_view, 4> schemes{"http", "https", "mailto", "whatsapp"};
    if (std::find(schemes.begin(), schemes.end(), address.scheme) == schemes.end()) return;
    // The thread can outlive this call and the caller's references, so it gets its own copies of
    // the app handle and the text.
    App copy = app;
    std::string target = address.text;
    (void)platform::spawn_thread({}, [copy, target] { (void)copy.fw().open_with_system(target); });
}

}  // namespace tavo
