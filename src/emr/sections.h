#pragma once
// Note sections: a clinical note split at its headings (the SOAP headings in English and
// French, else any line that looks like a heading), the note text normalisation, and the
// rewrite of Markdown heading lines into plain "Heading:" lines. Pure text functions.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavo {

struct NoteSection {
    // The canonical title of a known section, the text of another heading, or "Note".
    std::string title;
    // The content without the heading line; a known heading's same-line content comes first.
    std::string text;
    // The heading line as written, then the content.
    std::string text_with_heading;
    bool operator==(const NoteSection&) const = default;
};

// The text without surrounding white space (Unicode White_Space, so NBSP too).
std::string_view trim_note_space(std::string_view text);

// CR LF pairs become LF, then the text is trimmed.
std::string normalize_note_text(std::string_view text);

// The note's sections in order; never empty (an undivided note is one section "Note").
std::vector<NoteSection> note_to_sections(std::string_view text);

struct HeadingKey {
    std::string title;  // the known section's canonical title
    std::string rest;   // what follows the colon on the same line, trimmed
    bool operator==(const HeadingKey&) const = default;
};

// The known section a line opens, with the rest of the line; none for any other line,
// including short headings followed by a measurement ("P: 72 bpm").
std::optional<HeadingKey> heading_key(std::string_view line);

// The heading text of a line that looks like a heading in a note without known headings.
std::optional<std::string> plain_heading(std::string_view line);

// Markdown heading lines that are headings become "Heading:" lines; every other line is
// kept byte for byte.
std::string markdown_headings_to_plain(std::string_view text);

// Whether `title` is one of the canonical section titles (or "Note"): our own words, never
// note text.
bool is_canonical_section_title(std::string_view title);

// Helpers of the functions above.
std::string clean_heading_text(std::string_view line);
std::optional<std::string> strip_heading_colon(std::string_view text);
bool is_markdown_heading(std::string_view text);
bool is_list_item(std::string_view line);

}  // namespace tavo
