#include "pages/json_reader_text.h"

#include <cstdint>
#include <vector>

#include <fmt/format.h>

#include "settings/settings_json.h"

namespace tavo {

std::string json_value_kind_text(const nlohmann::json& value) {
    using nlohmann::detail::value_t;
    switch (value.type()) {
        case value_t::null: return "null";
        case value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
        case value_t::number_integer: return fmt::format("integer `{}`", value.get<std::int64_t>());
        case value_t::number_unsigned: return fmt::format("integer `{}`", value.get<std::uint64_t>());
        case value_t::number_float: return fmt::format("floating point `{}`", format_settings_float(value.get<double>()));
        case value_t::string:
            return fmt::format("string {}", nlohmann::json(value.get_ref<const std::string&>())
                                                .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        case value_t::object: return "map";
        case value_t::array: return "sequence";
        case value_t::binary: return "byte array";
        case value_t::discarded: break;
    }
    return "null";
}

std::string invalid_type_text(const nlohmann::json& value, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", json_value_kind_text(value), expected);
}

std::string invalid_length_text(std::size_t length, std::string_view expected) {
    return fmt::format("invalid length {}, expected {}", length, expected);
}

// Well-formed UTF-8 by the Unicode standard's table of byte sequences: no overlong forms,
// no surrogates, nothing past U+10FFFF.
bool is_well_formed_utf8(std::string_view text) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    auto continuation = [&](std::size_t at, std::uint8_t low = 0x80, std::uint8_t high = 0xBF) {
        return at < n && p[at] >= low && p[at] <= high;
    };
    while (i < n) {
        const std::uint8_t b = p[i];
        if (b < 0x80) {
            ++i;
        } else if (b >= 0xC2 && b <= 0xDF) {
            if (!continuation(i + 1)) return false;
            i += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            const std::uint8_t low = b == 0xE0 ? 0xA0 : 0x80;
            const std::uint8_t high = b == 0xED ? 0x9F : 0xBF;
            if (!continuation(i + 1, low, high) || !continuation(i + 2)) return false;
            i += 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            const std::uint8_t low = b == 0xF0 ? 0x90 : 0x80;
            const std::uint8_t high = b == 0xF4 ? 0x8F : 0xBF;
            if (!continuation(i + 1, low, high) || !continuation(i + 2) || !continuation(i + 3)) return false;
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

// Iterative, so a deeply nested value from a page cannot exhaust the stack.
bool json_texts_are_utf8(const nlohmann::json& value) {
    std::vector<const nlohmann::json*> pending{&value};
    while (!pending.empty()) {
        const nlohmann::json* current = pending.back();
        pending.pop_back();
        if (current->is_string()) {
            if (!is_well_formed_utf8(current->get_ref<const std::string&>())) return false;
        } else if (current->is_array()) {
            for (const auto& item : *current) pending.push_back(&item);
        } else if (current->is_object()) {
            for (auto it = current->begin(); it != current->end(); ++it) {
                if (!is_well_formed_utf8(it.key())) return false;
                pending.push_back(&it.value());
            }
        }
    }
    return true;
}

}  // namespace tavo
