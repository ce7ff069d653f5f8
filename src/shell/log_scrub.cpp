/*
 * Masks long digit runs, either in a whole text or in a short identifier that is first reduced to
 * a small ASCII alphabet. The work is done on code points, so that the character before a digit
 * can be tested as a Unicode letter or digit; the UTF-8 forms decode, call that scan and encode
 * again.
 */
#include "shell/log_scrub.h"

#include "shell/log_unicode.h"

namespace tavo {
namespace {

bool is_run_separator(char32_t c) { return c == U'-' || c == U'.' || c == U'/' || c == U' '; }

}  // namespace

std::u32string log_scrub_digits(std::u32string_view text) {
    std::u32string out;
    out.reserve(text.size());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        char32_t c = text[i];
        if (!is_ascii_digit(c) || (i > 0 && is_letter_or_digit(text[i - 1]))) {
            out.push_back(c);
            ++i;
            continue;
        }
        std::size_t end = i;
        std::size_t digits = 0;
        std::size_t groups = 1;  // pieces when split at "/", "-" and space
        bool has_dot = false;
        bool has_slash_or_dash = false;
        while (end < n) {
            char32_t r = text[end];
            if (is_ascii_digit(r)) {
                // A separator counts only with a digit right after it, so a run never ends in one
                // and "12--34" is two runs.
                ++digits;
            } else if (is_run_separator(r) && end + 1 < n && is_ascii_digit(text[end + 1])) {
                if (r == U'.') {
                    has_dot = true;
                } else {
                    ++groups;
                    if (r != U' ') has_slash_or_dash = true;
                }
            } else {
                break;
            }
            ++end;
        }
        // Examples: "2024-01-15" has 8 digits in 3 groups and becomes "#"; "10.0.19045" has 8
        // digits but a dot and 1 group, so it stays; "01-15-2024.5" is masked despite its dot
        // because it is date-like.
        bool date_like = groups == 3 && has_slash_or_dash;
        if (digits >= 6 && (date_like || !has_dot)) {
            out.push_back(U'#');
        } else {
            out.append(text.substr(i, end - i));
        }
        i = end;
    }
    return out;
}

std::string log_scrub_digits(std::string_view text) {
    return encode_log_text(log_scrub_digits(decode_log_text(text)));
}

std::string log_scrub(std::string_view text) {
    constexpr std::size_t max_kept = 40;
    std::u32string kept;
    for (unsigned char b : text) {
        // The limit counts characters before masking, so the result can be shorter than 40.
        if (kept.size() == max_kept) break;
        // Bytes of multi-byte characters are all >= 0x80, so a byte test is a character test here.
        bool keep = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '-' ||
                    b == '.' || b == ':' || b == '_';
        if (keep) kept.push_back(b);
    }
    std::string out = encode_log_text(log_scrub_digits(kept));
    return out.empty() ? "-" : out;
}

}  // namespace tavo
