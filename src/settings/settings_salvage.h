#pragma once
// Recovery of a damaged settings file that still parses as a JSON object: every member
// that can be read is kept, the others are dropped and named.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavo {

// Whether the working tree reads as a `Settings` record.
bool settings_tree_readable(const nlohmann::json& tree);

// Copies the members of `source` (in ascending key order) into the object that `key_path`
// names inside `tree`, keeping each member while the tree still reads; a known member whose
// object value does not read as a whole is entered member by member. Members that cannot be
// kept are appended to `dropped` as dotted paths (dictation.mode). The tree reads before
// and after every member. `source` is consumed.
void salvage_settings(nlohmann::json source, std::vector<std::string>& key_path, nlohmann::json& tree,
                      std::vector<std::string>& dropped);

}  // namespace tavo
