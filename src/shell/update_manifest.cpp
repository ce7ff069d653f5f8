/*
 * Turns the manifest text into an offer, an empty result or an error. The general fields are
 * checked before versions are compared, and the platform entry is examined only when the offered
 * version is higher. A malformed entry therefore goes unreported while there is nothing newer to
 * install.
 */
#include "shell/update_manifest.h"

#include <nlohmann/json.hpp>

#include "shell/update_version.h"

namespace tavo {

std::expected<std::optional<UpdateOffer>, std::string> read_update_manifest(std::string_view json_text,
                                                                           std::string_view running) {
    using Result = std::expected<std::optional<UpdateOffer>, std::string>;
    // std::unexpect builds the error side directly, keeping it apart from the empty optional that
    // means "no update".
    auto refuse = [](std::string why) { return Result(std::unexpect, "the release manifest " + why); };
    if (json_text.size() > max_manifest_bytes) return refuse("is too large");
    // The false argument turns off exceptions, so bad JSON comes back as a discarded value.
    auto manifest = nlohmann::json::parse(json_text, nullptr, false);
    if (manifest.is_discarded()) return refuse("is not JSON");
    if (!manifest.is_object()) return refuse("is not a JSON object");

    // Returns the complaint, or nothing when all is well. A null value counts as absent, and an
    // absent optional field leaves the output untouched.
    auto text_field = [&](const nlohmann::json& object, const char* key, bool required,
                          std::string& into) -> std::optional<std::string> {
        auto it = object.find(key);
        if (it == object.end() || it->is_null()) {
            if (required) return std::string("has no ") + key;
            return std::nullopt;
        }
        if (!it->is_string()) return std::string("has a ") + key + " that is not a text";
        into = it->get<std::string>();
        return std::nullopt;
    };

    UpdateOffer offer;
    std::string pub_date;
    if (auto bad = text_field(manifest, "version", true, offer.version)) return refuse(*bad);
    if (auto bad = text_field(manifest, "notes", false, offer.notes)) return refuse(*bad);
    // Only the type of this field matters; its value is not passed on.
    if (auto bad = text_field(manifest, "pub_date", false, pub_date)) return refuse(*bad);
    auto offered = parse_semver(offer.version);
    if (!offered) return refuse("has a version that is " + offered.error());
    auto platforms = manifest.find("platforms");
    if (platforms == manifest.end()) return refuse("has no platforms");
    if (!platforms->is_object()) return refuse("has platforms that are not an object");

    auto current = parse_semver(running);
    if (!current) return Result(std::unexpect, "the running version is " + current.error());
    // Equal versions give no offer: running 1.4.0 and offered 1.4.0 ends here, as does any lower
    // version.
    if (compare_semver(*offered, *current) != std::strong_ordering::greater) return std::optional<UpdateOffer>{};
    auto entry = platforms->find(std::string(update_target));
    if (entry == platforms->end()) return std::optional<UpdateOffer>{};
    if (!entry->is_object()) return refuse("has a platform entry that is not an object");
    if (auto bad = text_field(*entry, "url", true, offer.url)) return refuse(*bad);
    if (auto bad = text_field(*entry, "signature", true, offer.signature)) return refuse(*bad);
    if (!offer.url.starts_with("https://") || offer.url.size() == 8) return refuse("has a download address that is not https");
    if (offer.signature.empty()) return refuse("has an empty signature");
    return std::optional<UpdateOffer>(std::move(offer));
}

}  // namespace tavo
