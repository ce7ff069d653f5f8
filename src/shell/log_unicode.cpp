/*
 * Converts log texts between UTF-8 and code points and answers the character questions the log
 * filters ask. Decoding and encoding replace what is not valid with U+FFFD instead of failing, so
 * the filters need no error path.
 */
#include "shell/log_unicode.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace tavo {

std::u32string decode_log_text(std::string_view utf8) {
    std::u32string out;
    // A code point takes at least one byte, so the byte count is enough room.
    out.reserve(utf8.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto length = static_cast<std::int32_t>(utf8.size());
    std::int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT_OR_FFFD(bytes, i, length, c);
        out.push_back(static_cast<char32_t>(c));
    }
    return out;
}

void append_log_text(std::string& out, std::u32string_view text) {
    for (char32_t c : text) {
        // A char32_t can hold values that have no UTF-8 form; replacing them first keeps the
        // output well formed.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // For example U+2026 gives E2 80 A6: the top 4 bits, then 6 and 6.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
}

std::string encode_log_text(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    append_log_text(out, text);
    return out;
}

bool is_letter_or_digit(char32_t c) {
    // Setting bit 0x20 folds ASCII capitals onto small letters, so one range test covers both.
    if (c < 0x80) return (c >= U'0' && c <= U'9') || ((c | 0x20) >= U'a' && (c | 0x20) <= U'z');
    auto cp = static_cast<UChar32>(c);
    return u_hasBinaryProperty(cp, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(cp) & U_GC_N_MASK) != 0;
}

std::string_view first_code_points(std::string_view text, std::size_t limit) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // The cut waits for the start of the next sequence, so the last character keeps its
        // continuation bytes: "aéb" with limit 2 gives the 3 bytes of "aé". The result is a view
        // into `text` and lives no longer than its buffer.
        if (seen == limit) return text.substr(0, i);
        ++seen;
    }
    return text;
}

}  // namespace tavo
