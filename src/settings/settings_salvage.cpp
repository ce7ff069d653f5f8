#include "settings/settings_salvage.h"

#include "settings/settings_json.h"

namespace tavo {
namespace {

nlohmann::json& object_at(nlohmann::json& tree, const std::vector<std::string>& key_path) {
    nlohmann::json* node = &tree;
    for (const auto& key : key_path) node = &(*node)[key];
    return *node;
}

std::string dotted(const std::vector<std::string>& key_path, const std::string& key) {
    std::string out;
    for (const auto& k : key_path) out += k + '.';
    return out + key;
}

}  // namespace

bool settings_tree_readable(const nlohmann::json& tree) { return read_settings(tree).has_value(); }

void salvage_settings(nlohmann::json source, std::vector<std::string>& key_path, nlohmann::json& tree,
                      std::vector<std::string>& dropped) {
    // nlohmann::json keeps object members sorted by key bytes: the order required here.
    for (auto& [key, value] : source.items()) {
        // Members are moved rather than copied: copies of deeply nested values recurse.
        object_at(tree, key_path)[key] = std::move(value);
        if (settings_tree_readable(tree)) continue;
        nlohmann::json& here = object_at(tree, key_path);
        nlohmann::json v = std::move(here[key]);
        if (v.is_object()) {
            here[key] = nlohmann::json::object();
            if (settings_tree_readable(tree)) {
                key_path.push_back(key);
                salvage_settings(std::move(v), key_path, tree, dropped);
                key_path.pop_back();
                continue;
            }
        }
        object_at(tree, key_path).erase(key);
        dropped.push_back(dotted(key_path, key));
    }
}

}  // namespace tavo
