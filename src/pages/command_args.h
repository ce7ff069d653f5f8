#pragma once
// Reading an app command's named arguments from its one JSON object, before the body runs.
// Every reader answers the value or the frame's refusal: "command {} missing required key {}"
// or "invalid args `{}` for command `{}`: {}" with the reader's sentence. Keys a command does
// not read are ignored. Nothing here throws.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavo {

template <class T>
using ArgResult = std::expected<T, std::string>;

std::string missing_key_text(std::string_view command, std::string_view key);
std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view reason);

class CommandArgs {
public:
    // `args` that is not an object holds no keys.
    CommandArgs(std::string_view command, const nlohmann::json& args) : command_(command), args_(args) {}

    ArgResult<std::string> text(std::string_view key) const;
    // A missing key or null gives none.
    ArgResult<std::optional<std::string>> optional_text(std::string_view key) const;
    ArgResult<bool> boolean(std::string_view key) const;
    // 0 to 65535; a missing key or null gives none.
    ArgResult<std::optional<std::uint16_t>> optional_u16(std::string_view key) const;
    // The whole value, any JSON type (null too), its texts UTF-8.
    ArgResult<nlohmann::json> value(std::string_view key) const;
    // An object whose members are all strings, in the object's order.
    ArgResult<std::vector<std::pair<std::string, std::string>>> text_map(std::string_view key) const;

    // A value read by one of the record readers (settings, environment, ...), whose error is
    // its own sentence.
    template <class T>
    ArgResult<T> record(std::string_view key,
                        const std::function<std::expected<T, std::string>(const nlohmann::json&)>& reader) const {
        auto found = present(key);
        if (!found) return std::unexpected(found.error());
        auto read = reader(**found);
        if (!read) return std::unexpected(invalid(key, read.error()));
        return std::move(*read);
    }
    // The same for an optional record: a missing key or null gives none.
    template <class T>
    ArgResult<std::optional<T>> optional_record(
        std::string_view key, const std::function<std::expected<T, std::string>(const nlohmann::json&)>& reader) const {
        const nlohmann::json* found = find(key);
        if (!found || found->is_null()) return std::optional<T>{};
        if (auto utf8 = check_utf8(key, *found); !utf8) return std::unexpected(utf8.error());
        auto read = reader(*found);
        if (!read) return std::unexpected(invalid(key, read.error()));
        return std::optional<T>(std::move(*read));
    }

private:
    const nlohmann::json* find(std::string_view key) const;
    // The value under the key with its texts checked; the refusal when missing or not UTF-8.
    ArgResult<const nlohmann::json*> present(std::string_view key) const;
    ArgResult<void> check_utf8(std::string_view key, const nlohmann::json& value) const;
    std::string invalid(std::string_view key, std::string_view reason) const;

    std::string_view command_;
    const nlohmann::json& args_;
};

// The argument `key` as any JSON value: how the three event commands (`emr_event`,
// `assist_event`, `ptt_event`) read their `event`.
inline ArgResult<nlohmann::json> command_arg_json(std::string_view command, const nlohmann::json& args,
                                                 std::string_view key) {
    return CommandArgs(command, args).value(key);
}

}  // namespace tavo
