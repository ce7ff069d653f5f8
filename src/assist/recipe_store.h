#pragma once
// The flow's recipe for an EMR product through the page engine: its load and its save, and the
// `RecipeStore` port on them.
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "assist/assist_session.h"
#include "shell/app.h"

namespace tavo::assist {

inline constexpr std::string_view unexpected_recipe_text = "Unexpected recipe";

// The answer of "recipeGet": null is no recipe; anything that does not read as a recipe is
// "Unexpected recipe".
std::expected<std::optional<Recipe>, std::string> read_recipe_answer(const nlohmann::json& answer);

// "recipeGet" {emr, flow} (30 s); a failed request's text unchanged.
std::expected<std::optional<Recipe>, std::string> load_recipe(const App& app, const std::string& emr,
                                                              const std::string& flow_id);
// "recipePut" (30 s); the stored recipe that comes back is dropped.
std::expected<void, std::string> save_recipe(const App& app, const Recipe& recipe);

std::shared_ptr<RecipeStore> engine_recipe_store(const App& app);

}  // namespace tavo::assist
