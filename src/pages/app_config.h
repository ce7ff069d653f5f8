#pragma once
// The fixed description of the program: identity, package information, the policy of the
// local pages, the link scheme and the updater's settings. Built from build-time values.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pages/update_key.h"

namespace tavo {

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release;  // without "-"
    std::string build;        // without "+"
};

// Semantic Versioning 2.0.0: numbers without leading zeros, optional pre-release and build.
std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text);

struct PackageInfo {
    std::string name;
    SemanticVersion version;
    std::string authors;
    std::string description;
    std::string package_name;
};

struct UpdaterConfig {
    std::string pubkey;                      // Base64 text; empty in a build without an update channel
    std::optional<UpdatePublicKey> key;      // the parsed key, when there is one
    bool require_signed_version = true;
    std::string windows_install_mode = "passive";
};

struct AppConfig {
    std::string product_name;
    std::string binary_name;
    std::string version;
    std::string identifier;
    PackageInfo package;
    std::string frontend_dist;               // the folder whose files are the embedded pages
    std::vector<std::string> bundle_icons;
    std::string content_security_policy;     // of the local pages, without the script hashes
    std::vector<std::string> link_schemes;
    UpdaterConfig updater;
    nlohmann::ordered_json plugins;          // the link-scheme and updater settings as one value
};

// The raw values the configuration is built from (the build's own, or a test's).
struct ConfigInputs {
    std::string version;
    std::string identifier;
    std::string production_origin;
    std::string staging_origin;
    std::string update_public_key;  // empty: no update channel
};

// "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self'
// data:; connect-src 'self' ipc: <channel endpoint> <production> <staging>".
std::string content_security_policy(std::string_view production_origin, std::string_view staging_origin);

// The error names the value that does not parse (the version or the update key).
std::expected<AppConfig, std::string> make_app_config(const ConfigInputs& inputs);

}  // namespace tavo
