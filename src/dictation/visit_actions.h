#pragma once
// The visit actions of the dictation bar, taken before the dictation actions.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/app.h"

namespace tavo {

// True for every visit action, also when its guard makes it do nothing; false for any other
// action, which the dictation actions then take.
bool visit_bar_action(const App& app, const std::string& action, const std::optional<std::string>& value);

// A signed 64-bit decimal with an optional sign; anything else (blanks, other characters,
// overflow) is none.
std::optional<std::int64_t> parse_note_language(std::string_view text);

// The web application's address of a visit ("/visits/{id}", the id as one path segment), or
// of the visits list without an id.
std::string visit_review_address(std::string_view origin, const std::optional<std::string>& visit_id);

}  // namespace tavo
