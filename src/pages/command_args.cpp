/*
 * Looks up one named argument at a time and answers either its value or a ready refusal sentence.
 * Required readers go through present, which reports a missing key and checks the text encoding
 * before the type is looked at. Optional readers call find themselves, so that a missing key or
 * null becomes none. The readers change nothing, so a body may call them in any order.
 */
#include "pages/command_args.h"

#include <fmt/format.h>

#include "pages/json_reader_text.h"

namespace tavo {

std::string missing_key_text(std::string_view command, std::string_view key) {
    return fmt::format("command {} missing required key {}", command, key);
}

std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view reason) {
    return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

const nlohmann::json* CommandArgs::find(std::string_view key) const {
    // Arguments such as [] or null take this path: required readers then report a missing key,
    // optional ones give none.
    if (!args_.is_object()) return nullptr;
    auto it = args_.find(key);
    return it == args_.end() ? nullptr : &*it;
}

std::string CommandArgs::invalid(std::string_view key, std::string_view reason) const {
    return invalid_args_text(command_, key, reason);
}

ArgResult<void> CommandArgs::check_utf8(std::string_view key, const nlohmann::json& value) const {
    if (!json_texts_are_utf8(value)) return std::unexpected(invalid(key, not_utf8_text));
    return {};
}

// The pointer leads into the caller's JSON and is valid only while that object lives unchanged. A
// null counts as present, so text refuses it by its type while value returns it.
ArgResult<const nlohmann::json*> CommandArgs::present(std::string_view key) const {
    const nlohmann::json* found = find(key);
    if (!found) return std::unexpected(missing_key_text(command_, key));
    if (auto utf8 = check_utf8(key, *found); !utf8) return std::unexpected(utf8.error());
    return found;
}

ArgResult<std::string> CommandArgs::text(std::string_view key) const {
    auto found = present(key);
    if (!found) return std::unexpected(found.error());
    if (!(*found)->is_string()) return std::unexpected(invalid(key, invalid_type_text(**found, "a string")));
    return (*found)->get_ref<const std::string&>();
}

ArgResult<std::optional<std::string>> CommandArgs::optional_text(std::string_view key) const {
    const nlohmann::json* found = find(key);
    if (!found || found->is_null()) return std::optional<std::string>{};
    if (!found->is_string()) return std::unexpected(invalid(key, invalid_type_text(*found, "a string")));
    if (auto utf8 = check_utf8(key, *found); !utf8) return std::unexpected(utf8.error());
    return std::optional<std::string>(found->get_ref<const std::string&>());
}

ArgResult<bool> CommandArgs::boolean(std::string_view key) const {
    auto found = present(key);
    if (!found) return std::unexpected(found.error());
    if (!(*found)->is_boolean()) return std::unexpected(invalid(key, invalid_type_text(**found, "a boolean")));
    return (*found)->get<bool>();
}

ArgResult<std::optional<std::uint16_t>> CommandArgs::optional_u16(std::string_view key) const {
    const nlohmann::json* found = find(key);
    if (!found || found->is_null()) return std::optional<std::uint16_t>{};
    if (found->is_number_unsigned() || found->is_number_integer()) {
        // The parser stores 70000 as unsigned and -1 as signed, so each is compared in its own
        // type; a huge unsigned number read as signed could turn negative.
        bool in_range = found->is_number_unsigned() ? found->get<std::uint64_t>() <= 65535
                                                    : found->get<std::int64_t>() >= 0 && found->get<std::int64_t>() <= 65535;
        if (!in_range) {
            return std::unexpected(
                invalid(key, fmt::format("invalid value: {}, expected u16", json_value_kind_text(*found))));
        }
        return std::optional<std::uint16_t>(static_cast<std::uint16_t>(found->get<std::int64_t>()));
    }
    // A number with a fraction part lands here, even 80.0, since it is stored as a float.
    return std::unexpected(invalid(key, invalid_type_text(*found, "u16")));
}

ArgResult<nlohmann::json> CommandArgs::value(std::string_view key) const {
    auto found = present(key);
    if (!found) return std::unexpected(found.error());
    return **found;
}

ArgResult<std::vector<std::pair<std::string, std::string>>> CommandArgs::text_map(std::string_view key) const {
    auto found = present(key);
    if (!found) return std::unexpected(found.error());
    const nlohmann::json& object = **found;
    if (!object.is_object()) return std::unexpected(invalid(key, invalid_type_text(object, "a map")));
    std::vector<std::pair<std::string, std::string>> members;
    members.reserve(object.size());
    // nlohmann::json keeps members sorted by key, so {"b":"1","a":"2"} gives a before b, not the
    // order the page sent.
    for (auto it = object.begin(); it != object.end(); ++it) {
        // One member of another type refuses the whole map, and the refusal names the map's key,
        // not the member's: {"a":"x","b":3} under values is reported as invalid values.
        if (!it.value().is_string()) return std::unexpected(invalid(key, invalid_type_text(it.value(), "a string")));
        members.emplace_back(it.key(), it.value().get_ref<const std::string&>());
    }
    return members;
}

}  // namespace tavo
