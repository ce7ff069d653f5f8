#pragma once
// A recipe as JSON: read from an object or from an array holding its members in order, and
// written as the body of the recipe save.
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "assist/recipe_types.h"

namespace tavo::assist {

// `steps` required; `emr` and `flow` empty when absent; `emrVersion` and `recordedFrom`
// absent when missing or null; other members ignored. A member of the wrong type or, in a
// value read from text, a member held twice makes it unreadable.
std::expected<Recipe, std::string> read_recipe(const nlohmann::json& value);
std::expected<Recipe, std::string> read_recipe(const nlohmann::ordered_json& value);
// From JSON text, where a repeated member is seen rather than silently the last one kept.
std::expected<Recipe, std::string> read_recipe_text(std::string_view text);

// {emr, emrVersion (when present), flow, steps, recordedFrom (when present)}.
nlohmann::json recipe_json(const Recipe& recipe);

}  // namespace tavo::assist
