#pragma once
// The sections of a note as Send to EMR sends them, each under a key that is unique within
// the run: the locate and verify answers, the plan and the report look sections up by it.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "emr/locate_records.h"

namespace tavo {

// The title in ASCII lower case, every other character than a letter or digit as "-", the
// dashes trimmed from both ends, cut to 32 characters; "s{position}" when nothing is left.
std::string section_key_base(std::string_view title, std::size_t position);

// One key per title, in order: a base met before gets "-{count}", counting on past keys that
// are already taken ("Plan", "Plan 2", "Plan" give plan, plan-2, plan-3).
std::vector<std::string> section_keys(const std::vector<std::string>& titles);

// The note's sections with their keys, both texts with Markdown headings made plain.
std::vector<SendSection> send_sections(std::string_view note_text);

}  // namespace tavo
