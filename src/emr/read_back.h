#pragma once
// The read-back after a fill: each pasted box's text compared with what was pasted into it,
// and the fields that still need a screenshot check.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "emr/fill_result.h"
#include "emr/locate_records.h"
#include "shell/app.h"

namespace tavo {

enum class TextMatch : std::uint8_t { All, Part, None };

// Lines split at line feeds (a CR before one dropped), leading blanks and one leading bullet
// removed, white space made blanks, zero-width characters dropped, dashes, quotes and primes
// folded, lower case; runs of white space collapsed and the ends trimmed. Works on code
// points; text that is not UTF-8 is read with its bad bytes replaced.
std::string normalize_for_match(std::string_view text);

// All when the box holds the whole pasted text, Part when it holds its first or its last 60
// characters, else None (also for a pasted text that normalises to nothing).
TextMatch text_match(std::string_view box_text, std::string_view pasted_text);

struct ReadBackVerdict {
    enum class Kind : std::uint8_t { Whole, CutOff, Elsewhere, Missing };
    Kind kind = Kind::Missing;
    std::string other_box;  // Elsewhere: the box name of the box that holds the text
    bool operator==(const ReadBackVerdict&) const = default;
};

// Keyed by each pasted target's first section key; a box that could not be read has none.
using ReadBackVerdicts = std::map<std::string, ReadBackVerdict>;

// Reads every pasted box once and judges each pasted target; logs one line per target.
ReadBackVerdicts read_back_fields(const App& app, const std::vector<FillTarget>& targets,
                                  const std::vector<FillResult>& results);

// A field for the screenshot check: its target and its text box (none for a blind paste).
struct VerifyField {
    FillTarget target;
    platform::ElementRef element;
};

// The pasted targets whose first section key has no read-back verdict, in plan order.
std::vector<VerifyField> select_for_verify(const std::vector<FillTarget>& targets,
                                           const std::vector<FillResult>& results, const ReadBackVerdicts& verdicts);

}  // namespace tavo
