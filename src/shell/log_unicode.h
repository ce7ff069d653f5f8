#pragma once
// Code-point views of log texts. Log lines come from anywhere (window titles, page messages,
// other applications' controls), so bytes that are not UTF-8 read as U+FFFD instead of failing.
#include <string>
#include <string_view>

namespace tavo {

// The text's code points; each maximal ill-formed subsequence counts as one U+FFFD.
std::u32string decode_log_text(std::string_view utf8);

// Code points back to UTF-8 (surrogates and values past U+10FFFF become U+FFFD).
void append_log_text(std::string& out, std::u32string_view text);
std::string encode_log_text(std::u32string_view text);

// The first `limit` code points of UTF-8 text, cut only where a sequence starts (a broken
// sequence counts byte by byte): the safe cut of a long text for a log line.
std::string_view first_code_points(std::string_view text, std::size_t limit);

// A letter or digit in the Unicode sense: the Alphabetic property, or a number (Nd, Nl, No).
bool is_letter_or_digit(char32_t c);

inline bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

}  // namespace tavo
