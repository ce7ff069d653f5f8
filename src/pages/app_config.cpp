#include "pages/app_config.h"

#include <algorithm>
#include <charconv>

#include "pages/page_address.h"

namespace tavo {
namespace {

bool is_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::uint64_t> version_number(std::string_view text) {
    if (!is_digits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Dot-separated identifiers of [0-9A-Za-z-]; numeric ones of a pre-release without leading zeros.
bool valid_identifiers(std::string_view text, bool numeric_rule) {
    if (text.empty()) return false;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = std::min(text.find('.', start), text.size());
        std::string_view part = text.substr(start, end - start);
        if (part.empty()) return false;
        if (!std::all_of(part.begin(), part.end(), [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
            }))
            return false;
        if (numeric_rule && is_digits(part) && part.size() > 1 && part[0] == '0') return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text) {
    auto refuse = [&] { return std::unexpected("the version \"" + std::string(text) + "\" is not a semantic version"); };
    SemanticVersion version;
    std::string_view core = text;
    if (auto plus = core.find('+'); plus != std::string_view::npos) {
        version.build = std::string(core.substr(plus + 1));
        if (!valid_identifiers(version.build, false)) return refuse();
        core = core.substr(0, plus);
    }
    if (auto dash = core.find('-'); dash != std::string_view::npos) {
        version.pre_release = std::string(core.substr(dash + 1));
        if (!valid_identifiers(version.pre_release, true)) return refuse();
        core = core.substr(0, dash);
    }
    auto first = core.find('.');
    auto second = first == std::string_view::npos ? first : core.find('.', first + 1);
    if (second == std::string_view::npos) return refuse();
    auto major = version_number(core.substr(0, first));
    auto minor = version_number(core.substr(first + 1, second - first - 1));
    auto patch = version_number(core.substr(second + 1));
    if (!major || !minor || !patch) return refuse();
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

std::string content_security_policy(std::string_view production_origin, std::string_view staging_origin) {
    return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
           "connect-src 'self' ipc: " +
           std::string(channel_endpoint) + " " + std::string(production_origin) + " " + std::string(staging_origin);
}

std::expected<AppConfig, std::string> make_app_config(const ConfigInputs& inputs) {
    auto version = parse_semantic_version(inputs.version);
    if (!version) return std::unexpected(version.error());

    AppConfig config;
    config.product_name = "TAVO Desktop";
    config.binary_name = "tavo-desktop";
    config.version = inputs.version;
    config.identifier = inputs.identifier;
    config.package = {config.product_name, *version, "TAVO Health",
                      "TAVO Desktop: open TAVO from the EMR and paste finished notes into it", "tavo-desktop"};
    config.frontend_dist = "../ui";
    config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                           "icons/icon.ico"};
    config.content_security_policy = content_security_policy(inputs.production_origin, inputs.staging_origin);
    config.link_schemes = {"tavo"};

    config.updater.pubkey = inputs.update_public_key;
    if (!inputs.update_public_key.empty()) {
        auto key = parse_update_public_key(inputs.update_public_key);
        if (!key) return std::unexpected(key.error());
        config.updater.key = *key;
    }
    config.plugins = {
        {"deep-link", {{"desktop", {{"schemes", config.link_schemes}}}}},
        {"updater",
         {{"pubkey", config.updater.pubkey},
          {"requireSignedVersion", config.updater.require_signed_version},
          {"windows", {{"installMode", config.updater.windows_install_mode}}}}},
    };
    return config;
}

}  // namespace tavo
