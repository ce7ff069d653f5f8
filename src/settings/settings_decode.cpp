/*
 * Turns raw settings bytes into UTF-8 text by looking at the first bytes, and trims such text at
 * both ends. Byte order marks are checked first and cut off before conversion; the note tells the
 * caller when the bytes were not plain valid UTF-8.
 */
#include "settings/settings_decode.h"

#include "settings/settings_unicode.h"

namespace tavo {
namespace {

bool trimmable(char32_t c) { return c == 0xFEFF || c == 0 || is_white_space(c); }

bool starts_with_bytes(std::string_view bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() && bytes.substr(0, prefix.size()) == prefix;
}

}  // namespace

DecodedSettingsText decode_settings_bytes(std::string_view bytes) {
    using namespace std::string_view_literals;
    if (starts_with_bytes(bytes, "\xEF\xBB\xBF"sv))
        return {utf8_lenient(bytes.substr(3)), "a UTF-8 byte order mark"};
    if (starts_with_bytes(bytes, "\xFF\xFE"sv)) return {utf16_lenient(bytes.substr(2), false), "UTF-16 text"};
    if (starts_with_bytes(bytes, "\xFE\xFF"sv)) return {utf16_lenient(bytes.substr(2), true), "UTF-16 text"};
    // JSON that starts with `{` in little-endian UTF-16 begins 7B 00, so a zero second byte gives
    // it away. Nothing is cut off here, as there is no mark.
    if (bytes.size() >= 2 && bytes[0] != '\0' && bytes[1] == '\0') return {utf16_lenient(bytes, false), "UTF-16 text"};
    bool replaced = false;
    std::string text = utf8_lenient(bytes, &replaced);
    if (replaced) return {std::move(text), "invalid UTF-8 bytes"};
    return {std::move(text), std::nullopt};
}

std::string_view trim_settings_text(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        std::size_t next = begin;
        if (!trimmable(next_code_point(s, next))) break;
        begin = next;
    }
    std::size_t end = s.size();
    while (end > begin) {
        // Step back over continuation bytes to the start of the last code point.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        std::size_t probe = start;
        char32_t c = next_code_point(s, probe);
        // A tail that does not decode up to exactly `end` is not one whole code point, so trimming
        // stops there.
        if (probe != end || !trimmable(c)) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

}  // namespace tavo
