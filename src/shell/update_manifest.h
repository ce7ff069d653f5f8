#pragma once
// The release manifest "latest.json": which release it offers for this platform, and
// whether that is newer than the running version. The manifest itself is unsigned, so only
// an https download address is taken from it; the download's signature decides the rest.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tavo {

inline constexpr std::string_view update_target = "linux-x86_64";
inline constexpr std::size_t max_manifest_bytes = 64 * 1024;

struct UpdateOffer {
    std::string version;    // as the manifest writes it
    std::string url;        // https
    std::string signature;  // Base64 text of the whole .minisig file
    std::string notes;
};

// Nothing when the manifest offers no strictly higher version than `running` for
// `update_target`; the error says what is wrong with the manifest.
std::expected<std::optional<UpdateOffer>, std::string> read_update_manifest(std::string_view json_text,
                                                                           std::string_view running);

}  // namespace tavo
