/*
 * Judges whether each pasted text arrived in its box. Box text and pasted text are brought to the
 * same normalised form, so changed bullets, quotes, dashes, blanks or case do not count as a
 * difference, and are then compared by substring search. read_back_fields reads all boxes before
 * it judges, because a text missing from its own box is looked for in the others.
 * select_for_verify then needs the same targets and results, paired by index, and picks the fields
 * left without a verdict.
 */
#include "emr/read_back.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <optional>

#include <fmt/format.h>

#include "emr/fill_text.h"
#include "emr/ui_automation.h"
#include "shell/diag_log.h"

namespace tavo {
namespace {

// Counted in code points of the normalised text, not in bytes.
constexpr std::size_t match_edge_chars = 60;

constexpr std::array<char32_t, 9> symbol_bullets{U'\u2022', U'\u25E6', U'\u25AA', U'\u25AB', U'\u2023',
                                                 U'\u2043', U'\u25CF', U'\u2219', U'\u00B7'};

std::size_t skip_white(std::u32string_view line, std::size_t at) {
    while (at < line.size() && is_white_space(line[at])) ++at;
    return at;
}

// Where the line's text begins: after leading blanks and one bullet.
std::size_t text_start(std::u32string_view line) {
    std::size_t at = skip_white(line, 0);
    if (at < line.size()) {
        const char32_t c = line[at];
        // These characters also begin ordinary text, so they count as a bullet only before white
        // space: "- 5 mg" becomes "5 mg", while "-5 mg" keeps its sign.
        const bool ascii_bullet = (c == U'-' || c == U'*' || c == U'+') && at + 1 < line.size() &&
                                  is_white_space(line[at + 1]);
        if (ascii_bullet || std::ranges::find(symbol_bullets, c) != symbol_bullets.end())
            at = skip_white(line, at + 1);
    }
    return at;
}

// The character as matching reads it; none when it is dropped.
std::optional<char32_t> folded(char32_t c) {
    if (is_white_space(c)) return U' ';
    switch (c) {
        // Dropped rather than made blanks, because they can stand inside a word and a blank would
        // split it.
        case U'\u200B':
        case U'\u200C':
        case U'\u200D':
        case U'\uFEFF': return std::nullopt;
        case U'\u2012':
        case U'\u2013':
        case U'\u2014':
        case U'\u2212': return U'-';
        case U'\u2018':
        case U'\u2019':
        case U'\u201B':
        case U'\u2032': return U'\'';
        case U'\u201C':
        case U'\u201D':
        case U'\u201E':
        case U'\u2033': return U'"';
        default: break;
    }
    // Maps one code point to one code point, so lower case never changes the length.
    return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}

// Cleans line by line into `lines`, then collapses blanks into `out`. "- Chest  pain", CR, LF, "*
// None" becomes "chest pain none".
std::u32string normalized_points(std::string_view text) {
    const std::u32string points = to_code_points(text);
    std::u32string lines;
    std::size_t start = 0;
    while (start <= points.size()) {
        std::size_t end = points.find(U'\n', start);
        if (end == std::u32string::npos) end = points.size();
        std::u32string_view line(points.data() + start, end - start);
        if (!line.empty() && line.back() == U'\r' && end < points.size()) line.remove_suffix(1);
        for (std::size_t i = text_start(line); i < line.size(); ++i) {
            if (auto c = folded(line[i])) lines.push_back(*c);
        }
        // A line break counts as a blank, so words on both sides stay apart and a box that shows
        // the text on one line still matches.
        lines.push_back(U' ');
        start = end + 1;
    }
    std::u32string out;
    for (char32_t c : lines) {
        if (c == U' ' || is_white_space(c)) {
            if (!out.empty() && out.back() != U' ') out.push_back(U' ');
        } else {
            out.push_back(c);
        }
    }
    while (!out.empty() && out.back() == U' ') out.pop_back();
    return out;
}

TextMatch match_points(const std::u32string& box, const std::u32string& pasted) {
    // An empty text would be found in every box and count as All.
    if (pasted.empty()) return TextMatch::None;
    if (box.find(pasted) != std::u32string::npos) return TextMatch::All;
    // The edges without the blank a cut may leave at their inner end: a box that keeps 60
    // characters ending in a blank reads back trimmed, and must still count as the beginning.
    const std::size_t edge = std::min(match_edge_chars, pasted.size());
    // For a pasted text of 200 characters, a box that kept the first 100 holds the head of 60 and
    // gives Part. A text of 60 or fewer is its own head and tail, so it can only give All or None.
    const std::u32string_view all(pasted);
    const std::u32string_view head = trim_white_space(all.substr(0, edge));
    const std::u32string_view tail = trim_white_space(all.substr(pasted.size() - edge));
    if (!head.empty() && box.find(head) != std::u32string::npos) return TextMatch::Part;
    if (!tail.empty() && box.find(tail) != std::u32string::npos) return TextMatch::Part;
    return TextMatch::None;
}

std::string_view match_text(std::optional<TextMatch> match) {
    if (!match) return "?";
    switch (*match) {
        case TextMatch::All: return "All";
        case TextMatch::Part: return "Part";
        case TextMatch::None: return "None";
    }
    return "?";
}

}  // namespace

std::string normalize_for_match(std::string_view text) { return to_utf8(normalized_points(text)); }

TextMatch text_match(std::string_view box_text, std::string_view pasted_text) {
    return match_points(normalized_points(box_text), normalized_points(pasted_text));
}

ReadBackVerdicts read_back_fields(const App& app, const std::vector<FillTarget>& targets,
                                  const std::vector<FillResult>& results) {
    const std::size_t count = std::min(targets.size(), results.size());
    std::vector<std::optional<std::string>> values(count);
    for (std::size_t i = 0; i < count; ++i) {
        // A result without an element, as after a blind paste, keeps no value and counts as
        // unreadable.
        if (results[i].element) values[i] = element_value_text(app, results[i].element);
    }
    // Matches of box j's text against target i's text, computed once each.
    auto match = [&](std::size_t box, std::size_t text) -> std::optional<TextMatch> {
        if (!values[box]) return std::nullopt;
        return text_match(*values[box], targets[text].text);
    };

    std::vector<std::optional<TextMatch>> own(count);
    for (std::size_t i = 0; i < count; ++i) {
        own[i] = match(i, i);
        diag_log(fmt::format("emr: [{}] read back: box has {} chars, {} pasted, holds it {}", log_label(targets[i]),
                             values[i] ? std::to_string(char_count(*values[i])) : std::string("unreadable"),
                             char_count(targets[i].text), match_text(own[i])));
    }

    ReadBackVerdicts verdicts;
    for (std::size_t i = 0; i < count; ++i) {
        // Targets with an outcome set or without a key get no verdict, though their boxes were
        // read and can still turn out to hold another target's text.
        if (results[i].outcome || targets[i].keys.empty()) continue;
        const std::string& key = targets[i].keys.front();
        // Decided before the other boxes are searched, so a text that stands in two boxes is still
        // Whole.
        if (own[i] == TextMatch::All) {
            verdicts[key] = {ReadBackVerdict::Kind::Whole, {}};
            continue;
        }
        std::optional<std::size_t> other;
        for (std::size_t j = 0; j < count && !other; ++j) {
            if (j == i || !values[j]) continue;
            const auto there = match(j, i);
            // When the own box holds a part, another box must hold the whole text to count as the
            // better place. When the own box holds nothing or could not be read, a part elsewhere
            // is enough. The first such box in target order is named.
            const bool found = own[i] == TextMatch::Part ? there == TextMatch::All
                                                         : (there == TextMatch::All || there == TextMatch::Part);
            if (found) other = j;
        }
        if (other) {
            verdicts[key] = {ReadBackVerdict::Kind::Elsewhere, box_name(targets[*other])};
        } else if (own[i] == TextMatch::Part) {
            // With the first 80 of 200 characters here and the whole text in no other box, the
            // paste was cut off.
            verdicts[key] = {ReadBackVerdict::Kind::CutOff, {}};
        } else if (own[i] == TextMatch::None) {
            // An unreadable box whose text was not found elsewhere matches no branch and gets no
            // entry, which sends it to select_for_verify.
            verdicts[key] = {ReadBackVerdict::Kind::Missing, {}};
        }
    }
    return verdicts;
}

std::vector<VerifyField> select_for_verify(const std::vector<FillTarget>& targets,
                                           const std::vector<FillResult>& results, const ReadBackVerdicts& verdicts) {
    std::vector<VerifyField> out;
    for (std::size_t i = 0; i < targets.size() && i < results.size(); ++i) {
        if (results[i].outcome || targets[i].keys.empty()) continue;
        // Any verdict settles the field, CutOff and Missing included.
        if (verdicts.contains(targets[i].keys.front())) continue;
        out.push_back({targets[i], results[i].element});
    }
    return out;
}

}  // namespace tavo
