#pragma once
// The model's actions and the steps of a recipe as JSON: read exactly (tags from their union's
// list, required fields present, integers in range, names with their case; unknown keys
// ignored) and written compactly with optional fields left out. The readers take a parsed value
// or an ordered value that keeps every occurrence of a repeated key, which they refuse.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "assist/recipe_types.h"

namespace tavo::assist {

// A `why` as it travels in the history: its first 200 code points.
inline constexpr std::size_t why_max_chars = 200;

// The tag of each variant as written and logged: "click", "type", "select", "key", "scroll",
// "done", "fail".
const char* action_kind(const Action& action);
const char* step_kind(const RecipeStep& step);

std::expected<Action, std::string> read_action(const nlohmann::json& value);
std::expected<Action, std::string> read_action(const nlohmann::ordered_json& value);
std::expected<RecipeStep, std::string> read_recipe_step(const nlohmann::json& value);
std::expected<RecipeStep, std::string> read_recipe_step(const nlohmann::ordered_json& value);
// An array of steps; one unreadable step spoils them all.
std::expected<std::vector<RecipeStep>, std::string> read_recipe_steps(const nlohmann::json& value);
std::expected<std::vector<RecipeStep>, std::string> read_recipe_steps(const nlohmann::ordered_json& value);

// {action: tag, fields...}: optional fields left out, integers as integers, a `rel` number that
// is not finite as null. Texts that are not UTF-8 are replaced when the value is written.
nlohmann::json action_json(const Action& action);
nlohmann::json recipe_step_json(const RecipeStep& step);
nlohmann::json actions_json(const std::vector<Action>& actions);
nlohmann::json recipe_steps_json(const std::vector<RecipeStep>& steps);

std::optional<nlohmann::json> clone_json_value(const std::optional<nlohmann::json>& value);

// The first `limit` code points of the text, bytes that are not UTF-8 read as U+FFFD: cut on a
// code-point boundary, so the result is always well-formed UTF-8.
std::string first_code_points_utf8(std::string_view text, std::size_t limit);

// A copy for the model's history: placeholders normalised, every why cut to 200 code points.
Action history_entry(const Action& action);

// What the model is told of steps a replay carried out before it took over.
std::vector<Action> describe_replayed_step(const std::vector<RecipeStep>& steps);

}  // namespace tavo::assist
