/*
 * Loads and saves recipes through bridge requests and offers both as a `RecipeStore`. The class
 * holds an App and only forwards to the free functions. A load has three outcomes: an error,
 * success without a recipe, or a recipe.
 */
#include "assist/recipe_store.h"

#include "assist/assist_requests.h"
#include "assist/recipe.h"

namespace tavo::assist {
namespace {

class EngineRecipeStore final : public RecipeStore {
public:
    explicit EngineRecipeStore(App app) : app_(app) {}
    std::expected<std::optional<Recipe>, std::string> load(const std::string& emr,
                                                           const std::string& flow_id) override {
        return load_recipe(app_, emr, flow_id);
    }
    std::expected<void, std::string> save(const Recipe& recipe) override { return save_recipe(app_, recipe); }

private:
    App app_;
};

}  // namespace

std::expected<std::optional<Recipe>, std::string> read_recipe_answer(const nlohmann::json& answer) {
    // The result is a success holding an empty optional; `replay_flow` answers it with the advice
    // to use Learn first, not with a load failure.
    if (answer.is_null()) return std::optional<Recipe>();
    auto recipe = read_recipe(answer);
    // The reader's own reason, such as a missing `steps`, is replaced by the one fixed text.
    if (!recipe) return std::unexpected(std::string(unexpected_recipe_text));
    return std::optional<Recipe>(std::move(*recipe));
}

std::expected<std::optional<Recipe>, std::string> load_recipe(const App& app, const std::string& emr,
                                                              const std::string& flow_id) {
    auto answer =
        assist_bridge_request(app, "recipeGet", {{"emr", emr}, {"flow", flow_id}}, assist_recipe_get_timeout);
    if (!answer) return std::unexpected(answer.error());
    return read_recipe_answer(*answer);
}

std::expected<void, std::string> save_recipe(const App& app, const Recipe& recipe) {
    auto answer = assist_bridge_request(app, "recipePut", recipe_json(recipe), assist_recipe_put_timeout);
    if (!answer) return std::unexpected(answer.error());
    return {};
}

std::shared_ptr<RecipeStore> engine_recipe_store(const App& app) { return std::make_shared<EngineRecipeStore>(app); }

}  // namespace tavo::assist
