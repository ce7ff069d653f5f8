/*
 * Turns a raw log text into the form the file copy may hold, in passes whose order matters.
 * Addresses and e-mail words are cut on the UTF-8 bytes; the result is decoded to code points, on
 * which quoted spans, digit runs, control characters and last the length are handled. The passes
 * share no state: each returns a new string that the next one reads.
 */
#include "shell/log_redact.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "shell/log_scrub.h"
#include "shell/log_unicode.h"

namespace tavo {
namespace {

constexpr std::string_view ellipsis = "\xE2\x80\xA6";  // U+2026

// An address keeps its scheme and host; user information and everything after the host go.
std::string redact_word(std::string_view word) {
    if (auto sep = word.find("://"); sep != std::string_view::npos) {
        std::string_view scheme = word.substr(0, sep);
        std::string_view rest = word.substr(sep + 3);
        std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
        if (auto at = host.rfind('@'); at != std::string_view::npos) host = host.substr(at + 1);
        std::string out;
        out.reserve(scheme.size() + 3 + host.size() + 4);
        out.append(scheme).append("://").append(host);
        // `host` is shorter than `rest` when a path, query, fragment or user information was
        // dropped, and the mark shows that something is gone.
        if (rest.size() > host.size()) out.append("/").append(ellipsis);
        return out;
    }
    if (word.find('@') != std::string_view::npos && word.find('.') != std::string_view::npos) return "<email>";
    return std::string(word);
}

std::string redact_words(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (;;) {
        std::size_t space = text.find(' ', start);
        // Two spaces in a row give an empty word, which comes back empty, so the spacing of the
        // line is kept.
        out += redact_word(text.substr(start, space == std::string_view::npos ? space : space - start));
        if (space == std::string_view::npos) break;
        out.push_back(' ');
        start = space + 1;
    }
    return out;
}

// Index of the next `mark` at or after each position (n when none), so that unclosed quotes
// cost no rescans.
std::vector<std::size_t> next_positions(const std::u32string& text, char32_t mark) {
    // One entry more than the text, holding n, so that a lookup at i + 1 is valid even for a quote
    // in the last position.
    std::vector<std::size_t> next(text.size() + 1, text.size());
    for (std::size_t i = text.size(); i-- > 0;) next[i] = text[i] == mark ? i : next[i + 1];
    return next;
}

std::u32string redact_quotes(const std::u32string& text) {
    const std::size_t n = text.size();
    auto next_double = next_positions(text, U'"');
    auto next_single = next_positions(text, U'\'');
    auto next_right_curly = next_positions(text, U'\u201D');
    std::u32string out;
    out.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        char32_t c = text[i];
        // n means that no span starts here: an ordinary character and an opening quote without a
        // partner are both copied as they are.
        std::size_t close = n;
        if (c == U'"') {
            close = next_double[i + 1];
        } else if (c == U'\u201C') {
            close = next_right_curly[i + 1];
        } else if (c == U'\'' && !(i > 0 && is_letter_or_digit(text[i - 1]))) {
            close = next_single[i + 1];
        }
        if (close < n) {
            // The count is in code points and leaves out the two marks: say "hello" now becomes
            // say <5 chars> now. The marker is ASCII, so its chars widen directly to code points.
            auto marker = fmt::format("<{} chars>", close - i - 1);
            out.append(marker.begin(), marker.end());
            i = close + 1;
        } else {
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

// C0 controls other than tab would end the line early and could forge lines of other areas.
std::u32string escape_controls(std::u32string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c >= 0x20 || c == U'\t') {
            out.push_back(c);
        } else if (c == U'\n') {
            out.append(U"\\n");
        } else if (c == U'\r') {
            out.append(U"\\r");
        } else {
            // The value is below 0x20 here, so two hex digits are enough: 0x1B becomes \x1b.
            static constexpr char32_t hex[] = U"0123456789abcdef";
            out.append(U"\\x");
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
    }
    return out;
}

}  // namespace

std::string redact_log_text(std::string_view text) {
    if (text.starts_with("title:")) return "title: (changed)";
    // `redact_word` changes only words that hold "://" or "@", so other texts skip the split
    // without a different result.
    bool words = text.find("://") != std::string_view::npos || text.find('@') != std::string_view::npos;
    std::u32string chars = decode_log_text(words ? redact_words(text) : text);
    // Most lines hold nothing for a step; each is skipped unless its characters appear.
    bool quotes = false, digits = false, controls = false;
    for (char32_t c : chars) {
        quotes = quotes || c == U'"' || c == U'\'' || c == U'\u201C';
        digits = digits || is_ascii_digit(c);
        controls = controls || (c < 0x20 && c != U'\t');
    }
    if (quotes) {
        chars = redact_quotes(chars);
        digits = std::ranges::any_of(chars, is_ascii_digit);  // the span markers carry counts
    }
    if (digits) chars = log_scrub_digits(chars);
    // Escaping comes after the digit step: a line feed before 123456 would otherwise become "\n"
    // ending in a letter, and a digit after a letter starts no run.
    if (controls) chars = escape_controls(chars);
    std::string out;
    // The cut comes last, so it cannot separate a quote from its partner or shorten a digit run
    // before those steps have seen them.
    if (chars.size() > log_text_limit) {
        out.reserve(log_text_limit * 2);
        append_log_text(out, std::u32string_view(chars).substr(0, log_text_limit));
        out.append(ellipsis);
    } else {
        append_log_text(out, chars);
    }
    return out;
}

}  // namespace tavo
