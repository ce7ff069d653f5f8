/*
 * Turns recipe JSON into a Recipe and back. The readers for plain, ordered and text input all end
 * in one template, which takes an object by key or an array by position and hands each known
 * member to `read_member`. The first error ends the read, so a caller gets either a whole recipe
 * or a reason.
 */
#include "assist/recipe.h"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <utility>

#include "assist/assist_actions.h"
#include "settings/settings_json.h"

namespace tavo::assist {
namespace {

template <class T>
using Read = std::expected<T, std::string>;

// The order is that of the array form, and `read_member` and the `seen[3]` test go by these
// indexes; moving a name means changing the numbers there too.
constexpr std::array<std::string_view, 5> recipe_members{"emr", "emrVersion", "flow", "steps", "recordedFrom"};

template <class J>
Read<std::string> text_member(const J& value, std::string_view key) {
    if (!value.is_string()) return std::unexpected(fmt::format("`{}` is not text", key));
    return value.template get<std::string>();
}

// One member into the recipe; `value` is the member's JSON.
template <class J>
std::optional<std::string> read_member(std::size_t which, const J& value, Recipe& out) {
    const std::string_view key = recipe_members[which];
    // Null leaves these two absent, while null for `emr` or `flow` goes on to `text_member` and is
    // an error.
    if ((which == 1 || which == 4) && value.is_null()) return std::nullopt;  // optional texts
    if (which == 3) {
        auto steps = read_recipe_steps(value);
        if (!steps) return steps.error();
        out.steps = std::move(*steps);
        return std::nullopt;
    }
    auto text = text_member(value, key);
    if (!text) return text.error();
    switch (which) {
        case 0: out.emr = std::move(*text); break;
        case 1: out.emrVersion = std::move(*text); break;
        case 2: out.flow = std::move(*text); break;
        case 4: out.recordedFrom = std::move(*text); break;
        default: break;
    }
    return std::nullopt;
}

template <class J>
Read<Recipe> read_recipe_t(const J& value) {
    Recipe out;
    std::array<bool, recipe_members.size()> seen{};
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            for (std::size_t i = 0; i < recipe_members.size(); ++i) {
                if (it.key() != recipe_members[i]) continue;
                // A plain nlohmann::json object holds each key once, so this matters for input
                // parsed with its repeats kept.
                if (seen[i]) return std::unexpected(fmt::format("`{}` twice", it.key()));
                seen[i] = true;
                if (auto error = read_member(i, it.value(), out)) return std::unexpected(*error);
            }
        }
    } else if (value.is_array()) {
        // Shorter arrays pass if they reach `steps`: four members leave `recordedFrom` absent,
        // three fail below at `seen[3]`.
        if (value.size() > recipe_members.size())
            return std::unexpected(fmt::format("{} members, at most {}", value.size(), recipe_members.size()));
        for (std::size_t i = 0; i < value.size(); ++i) {
            seen[i] = true;
            if (auto error = read_member(i, value[i], out)) return std::unexpected(*error);
        }
    } else {
        return std::unexpected(std::string("not an object or an array"));
    }
    if (!seen[3]) return std::unexpected(std::string("missing `steps`"));
    return out;
}

}  // namespace

std::expected<Recipe, std::string> read_recipe(const nlohmann::json& value) { return read_recipe_t(value); }
std::expected<Recipe, std::string> read_recipe(const nlohmann::ordered_json& value) { return read_recipe_t(value); }

std::expected<Recipe, std::string> read_recipe_text(std::string_view text) {
    auto parsed = parse_json_keeping_repeats(text);
    if (!parsed) return std::unexpected(parsed.error());
    return read_recipe_t(*parsed);
}

nlohmann::json recipe_json(const Recipe& recipe) {
    nlohmann::json out{{"emr", recipe.emr}, {"flow", recipe.flow}, {"steps", recipe_steps_json(recipe.steps)}};
    // An absent optional is left out rather than written as null.
    if (recipe.emrVersion) out["emrVersion"] = *recipe.emrVersion;
    if (recipe.recordedFrom) out["recordedFrom"] = *recipe.recordedFrom;
    return out;
}

}  // namespace tavo::assist
