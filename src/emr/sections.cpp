/*
 * Splits a note into titled sections by walking its lines and asking a heading test whether a line
 * opens a section. note_to_sections runs split_pass first with heading_key, which knows fixed
 * titles and their aliases, then with plain_heading, which judges a line by its shape; the second
 * pass runs only when the first yields fewer than two sections. markdown_headings_to_plain applies
 * both tests to single lines to rewrite marked headings. The trimming and line-splitting helpers
 * return views into the caller's text, so that text must outlive them and stay unchanged.
 */
#include "emr/sections.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace tavo {
namespace {

struct CodePoint {
    char32_t value;
    std::size_t next;  // byte offset just past it
};

// An ill-formed byte counts as one U+FFFD, so odd input never stops a scan.
CodePoint code_point_at(std::string_view s, std::size_t i) {
    // `i` must lie inside the text. U8_NEXT moves `pos` past what it read and leaves a negative
    // value for an ill-formed sequence, so a loop that continues at `next` moves forward.
    std::int64_t pos = static_cast<std::int64_t>(i);
    const std::int64_t length = static_cast<std::int64_t>(s.size());
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(s.data()), pos, length, c);
    if (c < 0) c = 0xFFFD;
    return {static_cast<char32_t>(c), static_cast<std::size_t>(pos)};
}

bool is_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }

bool starts_with_space(std::string_view s) { return !s.empty() && is_space(code_point_at(s, 0).value); }

std::string_view trim_start(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto cp = code_point_at(s, i);
        if (!is_space(cp.value)) break;
        i = cp.next;
    }
    return s.substr(i);
}

// Scans from the front and remembers where the last non-space code point ended, because white
// space in UTF-8 can take several bytes and the last byte alone does not show it. "ab" followed by
// a no-break space gives end 2.
std::string_view trim_end(std::string_view s) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < s.size();) {
        auto cp = code_point_at(s, i);
        if (!is_space(cp.value)) end = cp.next;
        i = cp.next;
    }
    return s.substr(0, end);
}

std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

std::size_t code_point_count(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); i = code_point_at(s, i).next) ++n;
    return n;
}

std::size_t word_count(std::string_view s) {
    std::size_t words = 0;
    bool in_word = false;
    for (std::size_t i = 0; i < s.size();) {
        auto cp = code_point_at(s, i);
        bool space = is_space(cp.value);
        if (!space && !in_word) ++words;
        in_word = !space;
        i = cp.next;
    }
    return words;
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

std::string lower(std::string_view s) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<std::int32_t>(s.size())));
    // The root locale keeps the result independent of the machine's language; Turkish rules, for
    // one, would lower "I" to a dotless letter and "IMPRESSION" would miss its alias.
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

// Runs of white space become one space (the text is trimmed already).
std::string collapse_space(std::string_view s) {
    std::string out;
    bool pending = false;
    for (std::size_t i = 0; i < s.size();) {
        auto cp = code_point_at(s, i);
        if (is_space(cp.value)) {
            pending = true;
        } else {
            // A space is written only once another word follows, so white space at either end
            // leaves nothing behind.
            if (pending && !out.empty()) out += ' ';
            pending = false;
            out.append(s.substr(i, cp.next - i));
        }
        i = cp.next;
    }
    return out;
}

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty, since an empty one matches at any position.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// An "e" or "E" with a combining acute accent is written as its composed letter; a heading
// pasted from a decomposing editor then matches like one typed directly.
std::string compose_acute_e(std::string_view s) {
    std::string out(s);
    replace_all(out, "e\xCC\x81", "\xC3\xA9");
    replace_all(out, "E\xCC\x81", "\xC3\x89");
    return out;
}

// Text with n line feeds gives n + 1 pieces, so empty text is one empty line and a final line feed
// adds an empty last one. join_lines puts the same text together again.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, lf - start));
        start = lf + 1;
    }
}

std::string join_lines(const std::vector<std::string_view>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += '\n';
        out.append(lines[i]);
    }
    return out;
}

struct KnownSection {
    std::string_view title;
    std::vector<std::string_view> aliases;
};

// In the order they are tried.
const std::array<KnownSection, 5>& known_sections() {
    // Aliases are compared with a key that is already in lower case, composed and with single
    // spaces, so a new alias must be written in that form or it will not match.
    static const std::array<KnownSection, 5> table{{
        {"Subjective", {"subjective", "s", "subjectif"}},
        {"Objective", {"objective", "o", "objectif"}},
        {"Assessment and Plan",
         {"assessment and plan", "assessment & plan", "assessment/plan", "a/p", "a&p",
          "\xC3\xA9valuation et plan", "\xC3\xA9valuation & plan", "\xC3\xA9valuation/plan", "evaluation et plan",
          "evaluation & plan", "evaluation/plan", "\xC3\xA9/p"}},
        {"Assessment", {"assessment", "a", "impression", "\xC3\xA9valuation", "evaluation"}},
        {"Plan", {"plan", "p"}},
    }};
    return table;
}

// Units after a number that make a short heading a measurement ("P: 72 bpm").
constexpr std::array<std::string_view, 13> measurement_units{
    "", "bpm", "beats/min", "/min", "breaths/min", "mmhg", "%", "c", "f", "kg", "lb", "lbs", "cm"};

constexpr std::array<std::string_view, 5> number_lead_marks{"~", "<", ">", "\xE2\x89\xA4", "\xE2\x89\xA5"};

constexpr std::string_view degree_sign = "\xC2\xB0";

// Reads an optional mark, a number and then demands that the whole remainder is a unit. "120/80
// mmHg" is a measurement; "2 tablets daily" is not, because "tablets daily" is no unit.
bool is_measurement(std::string_view rest) {
    for (auto mark : number_lead_marks) {
        if (rest.starts_with(mark)) {
            rest.remove_prefix(mark.size());
            break;
        }
    }
    rest = trim_start(rest);
    if (rest.empty() || !is_ascii_digit(rest.front())) return false;
    std::size_t i = 0;
    while (i < rest.size() && is_ascii_digit(rest[i])) ++i;
    // A separator belongs to the number only with a digit right behind it: "120/80" is read whole,
    // while in "72." the dot stays in the remainder and matches no unit.
    while (i + 1 < rest.size() && (rest[i] == ',' || rest[i] == '.' || rest[i] == '/') && is_ascii_digit(rest[i + 1])) {
        ++i;
        while (i < rest.size() && is_ascii_digit(rest[i])) ++i;
    }
    std::string remainder = lower(trim_start(rest.substr(i)));
    // The empty entry in the list lets a bare number through, so "P: 72" counts as a measurement
    // too.
    if (std::ranges::find(measurement_units, std::string_view(remainder)) != measurement_units.end()) return true;
    std::string_view after(remainder);
    if (!after.starts_with(degree_sign)) return false;
    after.remove_prefix(degree_sign.size());
    // One white-space character may stand between the degree sign and its letter, so "37.2 ° C"
    // passes like "37.2 °C"; a degree sign with nothing behind it passes as well.
    if (starts_with_space(after)) after = after.substr(code_point_at(after, 0).next);
    return after.empty() || after == "c" || after == "f";
}

// One pass over the lines: `opens` says which lines open a section, with title and rest.
using HeadingTest = std::optional<HeadingKey> (*)(std::string_view);

// `title` and `rest` are owned because they come from a heading result that ends with the loop
// step; the line members are views into the note's text.
struct OpenSection {
    std::string title;
    std::string_view heading_line;
    std::string rest;
    std::vector<std::string_view> content;
};

// `rest` goes only into the text without the heading, since the heading line as written already
// holds it. "Plan: rest" followed by "Back in 2 weeks" gives the text "rest", "Back in 2 weeks"
// and, with heading, the two lines unchanged.
void push_section(std::vector<NoteSection>& out, const OpenSection& open) {
    std::vector<std::string_view> text_lines;
    if (!open.rest.empty()) text_lines.push_back(open.rest);
    text_lines.insert(text_lines.end(), open.content.begin(), open.content.end());
    std::vector<std::string_view> with_heading{open.heading_line};
    with_heading.insert(with_heading.end(), open.content.begin(), open.content.end());
    out.push_back({open.title, std::string(trim(join_lines(text_lines))), std::string(trim(join_lines(with_heading)))});
}

// A section stays open until the next heading or the end of the note, hence the extra push after
// the loop. No heading at all gives an empty list, which sends note_to_sections on to its next
// choice.
std::vector<NoteSection> split_pass(const std::vector<std::string_view>& lines, HeadingTest opens) {
    std::vector<NoteSection> sections;
    std::vector<std::string_view> preamble;
    std::optional<OpenSection> open;
    for (auto line : lines) {
        if (auto heading = opens(line)) {
            if (open) push_section(sections, *open);
            open = OpenSection{std::move(heading->title), line, std::move(heading->rest), {}};
        } else if (open) {
            open->content.push_back(line);
        } else {
            preamble.push_back(line);
        }
    }
    if (open) push_section(sections, *open);
    // Text above the first heading is put in front of the first section, in both of its texts, so
    // that it is not lost.
    std::string lead(trim(join_lines(preamble)));
    if (!lead.empty() && !sections.empty()) {
        auto& first = sections.front();
        first.text_with_heading = lead + "\n" + first.text_with_heading;
        // The trim removes the line feed left over when the first section has no content of its
        // own.
        first.text = std::string(trim(lead + "\n" + first.text));
    }
    return sections;
}

// Gives plain_heading the signature split_pass needs. `rest` stays empty because the whole line is
// the title: "## Diet: low salt" opens a section named "Diet: low salt".
std::optional<HeadingKey> plain_heading_key(std::string_view line) {
    auto heading = plain_heading(line);
    if (!heading) return std::nullopt;
    return HeadingKey{std::move(*heading), {}};
}

}  // namespace

std::string_view trim_note_space(std::string_view text) { return trim(text); }

// Only CR LF pairs are rewritten; a lone CR inside the text stays, whereas note_to_sections treats
// it as a line break.
std::string normalize_note_text(std::string_view text) {
    std::string out(text);
    replace_all(out, "\r\n", "\n");
    return std::string(trim(out));
}

// Peels the line from outside in, so the order matters: white space, "#" marks, white space, then
// emphasis marks. "## **Plan:**" becomes "Plan:", with the colon kept for the caller to judge.
std::string clean_heading_text(std::string_view line) {
    std::string_view s = trim(line);
    while (s.starts_with('#')) s.remove_prefix(1);
    s = trim(s);
    while (s.starts_with('_') || s.starts_with('*')) s.remove_prefix(1);
    while (s.ends_with('_') || s.ends_with('*')) s.remove_suffix(1);
    return std::string(trim(s));
}

// Takes off one colon only, so "Plan::" becomes "Plan:". Nothing left means no heading.
std::optional<std::string> strip_heading_colon(std::string_view text) {
    if (text.ends_with(':')) text.remove_suffix(1);
    text = trim(text);
    if (text.empty()) return std::nullopt;
    return std::string(text);
}

// Leading white space is not skipped, so callers pass trimmed text. "#Plan" fails for want of a
// space, and seven marks are too many.
bool is_markdown_heading(std::string_view text) {
    std::size_t marks = 0;
    while (marks < text.size() && text[marks] == '#') ++marks;
    if (marks < 1 || marks > 6) return false;
    return starts_with_space(text.substr(marks));
}

bool is_list_item(std::string_view line) {
    std::string_view s = trim_start(line);
    for (std::string_view marker : {std::string_view("-"), std::string_view("\xE2\x80\xA2"), std::string_view("+"),
                                    std::string_view("*")}) {
        // The first marker that fits decides. "**Plan**" begins with "*" but has no space behind
        // it, so a bold heading is not taken for a list item.
        if (s.starts_with(marker)) return starts_with_space(s.substr(marker.size()));
    }
    std::size_t i = 0;
    while (i < s.size() && is_ascii_digit(s[i])) ++i;
    // "1. Rest" and "2) Rest" are items; "1.5 mg" is not, as a digit follows the dot.
    if (i == 0 || i >= s.size() || (s[i] != '.' && s[i] != ')')) return false;
    return starts_with_space(s.substr(i + 1));
}

std::optional<HeadingKey> heading_key(std::string_view line) {
    const std::string cleaned = clean_heading_text(line);
    const std::size_t colon = cleaned.find(':');
    const bool has_colon = colon != std::string::npos;
    std::string_view head = std::string_view(cleaned).substr(0, has_colon ? colon : cleaned.size());
    std::string rest = has_colon ? std::string(trim(std::string_view(cleaned).substr(colon + 1))) : std::string();

    // Cleaning reaches only the ends of the line, so "**Plan**: rest" still has "Plan**" before
    // the colon. White space and marks are taken off in turn until the length stops changing,
    // which also handles "Plan **".
    head = trim_start(head);
    for (;;) {
        std::string_view shorter = trim_end(head);
        while (shorter.ends_with('*') || shorter.ends_with('_')) shorter.remove_suffix(1);
        if (shorter.size() == head.size()) break;
        head = shorter;
    }
    const std::string key = collapse_space(lower(compose_acute_e(head)));

    for (const auto& section : known_sections()) {
        for (auto alias : section.aliases) {
            if (key != alias) continue;
            // An alias this short needs a colon and something other than a measurement behind it:
            // "P: rest" opens Plan, while "P" and "P: 72 bpm" open nothing. Code points are
            // counted because the accented form of "e/p" takes four bytes for three characters.
            if (code_point_count(alias) < 4 && (!has_colon || is_measurement(rest))) return std::nullopt;
            return HeadingKey{std::string(section.title), std::move(rest)};
        }
    }
    return std::nullopt;
}

std::optional<std::string> plain_heading(std::string_view line) {
    std::string_view s = trim(line);
    // Up to 60 code points are allowed; a longer line is taken as prose, and a list item is not a
    // heading even if it ends in a colon.
    if (s.empty() || code_point_count(s) >= 61 || is_list_item(s)) return std::nullopt;
    if (is_markdown_heading(s)) return strip_heading_colon(clean_heading_text(s));
    // Five bytes mean at least one between the two pairs of asterisks, so "****" is passed over.
    if (s.starts_with("**") && s.size() >= 5 && s.ends_with("**")) return strip_heading_colon(clean_heading_text(s));
    // The only colon must be the last character, with at most six words: "Review of systems:"
    // passes, "Time 10:30:" does not.
    if (s.ends_with(':') && std::ranges::count(s, ':') == 1) {
        if (word_count(s) <= 6) return strip_heading_colon(s);
    }
    return std::nullopt;
}

std::vector<NoteSection> note_to_sections(std::string_view text) {
    std::string normalized(text);
    replace_all(normalized, "\r\n", "\n");
    std::ranges::replace(normalized, '\r', '\n');
    // These are views into `normalized`, which must not change from here on.
    const auto lines = split_lines(normalized);

    auto known = split_pass(lines, &heading_key);
    // One heading alone does not divide a note, so a pass counts only from two sections up.
    if (known.size() >= 2) return known;
    auto plain = split_pass(lines, &plain_heading_key);
    if (plain.size() >= 2) return plain;
    std::string whole(trim(normalized));
    return {NoteSection{"Note", whole, whole}};
}

std::string markdown_headings_to_plain(std::string_view text) {
    std::string out;
    bool first = true;
    for (auto piece : split_lines(text)) {
        if (!first) out += '\n';
        first = false;
        std::string_view t = trim(piece);
        bool marked = is_markdown_heading(t) || ((t.starts_with("**") || t.starts_with("__")) && t.size() >= 2);
        // Bold at the start of a sentence is not enough: "**Take** with food" passes neither
        // heading test and is kept with its marks and indentation.
        if (!marked || is_list_item(piece) || (!heading_key(piece) && !plain_heading(piece))) {
            out.append(piece);
            continue;
        }
        std::string_view unmarked = t;
        while (unmarked.starts_with('#')) unmarked.remove_prefix(1);
        // Marks are removed anywhere in the line, and a colon is added only where there is none:
        // "## Plan" becomes "Plan:", "**Plan**: rest" becomes "Plan: rest".
        std::string rewritten(unmarked);
        replace_all(rewritten, "**", "");
        replace_all(rewritten, "__", "");
        std::string_view result = trim(rewritten);
        if (result.empty()) {
            out.append(piece);
        } else if (result.find(':') != std::string_view::npos) {
            out.append(result);
        } else {
            out.append(result);
            out += ':';
        }
    }
    return out;
}

bool is_canonical_section_title(std::string_view title) {
    if (title == "Note") return true;
    return std::ranges::any_of(known_sections(), [&](const KnownSection& s) { return s.title == title; });
}

}  // namespace tavo
