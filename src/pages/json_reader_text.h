#pragma once
// The sentences of the JSON value readers ("invalid type: integer `5`, expected a string"),
// worded like the settings readers so every refusal of a page's value reads the same.
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tavo {

// How a found value is named in a refusal: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"x\"", "map", "sequence".
std::string json_value_kind_text(const nlohmann::json& value);

std::string invalid_type_text(const nlohmann::json& value, std::string_view expected);
std::string invalid_length_text(std::size_t length, std::string_view expected);

// Whether every string (and every object key) in the value is well-formed UTF-8.
bool is_well_formed_utf8(std::string_view text);
bool json_texts_are_utf8(const nlohmann::json& value);

// The refusal of a value holding text that is not UTF-8.
inline constexpr std::string_view not_utf8_text = "invalid value: text that is not UTF-8, expected a string";

}  // namespace tavo
