#pragma once
// The values and context that the web application hands over for a flow.
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "assist/assist_state.h"
#include "shell/app.h"

namespace tavo {

inline constexpr std::size_t assist_value_max_chars = 2000;
inline constexpr std::size_t assist_name_max_bytes = 60;

// An AssistContext from an object (`visitId` a string, null or missing; `patient` null,
// missing or a Patient; other keys ignored) or from a two-element array in that order.
std::expected<AssistContext, std::string> read_assist_context(const nlohmann::json& value);

// Keeps each value whose normalised name is allowed (one of `allowed`, or without a list at
// most 60 bytes long) and whose text is not blank and at most 2000 characters; kept values
// carry the normalised names and their texts as received. A later name with the same
// normalised form replaces an earlier one.
FlowValues filter_assist_values(const std::vector<std::pair<std::string, std::string>>& values,
                                const std::optional<std::vector<std::string>>& allowed);

// Replace what the flow had.
void insert_assist_values(const App& app, const std::string& flow_id, FlowValues values);
void insert_assist_context(const App& app, const std::string& flow_id, const std::optional<AssistContext>& context);

}  // namespace tavo
