#include "settings/settings_unicode.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <vector>

namespace tavo {
namespace {

std::string from_utf16(const std::u16string& units) {
    if (units.empty()) return {};
    std::string out(units.size() * 3, '\0');
    int32_t len = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &len, units.data(),
                       static_cast<int32_t>(units.size()), 0xFFFD, nullptr, &err);
    if (U_FAILURE(err)) return {};
    out.resize(static_cast<std::size_t>(len));
    return out;
}

// Code point ending just before `end` (well-formed UTF-8 expected), with its start.
char32_t previous_code_point(std::string_view s, std::size_t end, std::size_t& start) {
    int32_t i = static_cast<int32_t>(end);
    UChar32 c = 0;
    U8_PREV(reinterpret_cast<const uint8_t*>(s.data()), 0, i, c);
    start = static_cast<std::size_t>(i);
    return c < 0 ? char32_t{0xFFFD} : static_cast<char32_t>(c);
}

}  // namespace

bool is_white_space(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }

char32_t next_code_point(std::string_view s, std::size_t& pos) {
    int32_t i = static_cast<int32_t>(pos);
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), i, static_cast<int32_t>(s.size()), c);
    pos = static_cast<std::size_t>(i);
    return c < 0 ? char32_t{0xFFFD} : static_cast<char32_t>(c);
}

std::string_view trim_white_space(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        std::size_t next = begin;
        if (!is_white_space(next_code_point(s, next))) break;
        begin = next;
    }
    std::size_t end = s.size();
    while (end > begin) {
        std::size_t start = end;
        if (!is_white_space(previous_code_point(s, end, start))) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

bool is_blank(std::string_view s) { return trim_white_space(s).empty(); }

std::string to_upper(std::string_view s) {
    if (s.empty()) return {};
    std::u16string units(s.size() * 2, u'\0');
    int32_t len = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strFromUTF8WithSub(units.data(), static_cast<int32_t>(units.size()), &len, s.data(),
                         static_cast<int32_t>(s.size()), 0xFFFD, nullptr, &err);
    if (U_FAILURE(err)) return std::string(s);
    units.resize(static_cast<std::size_t>(len));
    // Upper-casing can lengthen the text (ß -> SS); ask for the size first.
    err = U_ZERO_ERROR;
    int32_t need = u_strToUpper(nullptr, 0, units.data(), len, "", &err);
    std::u16string upper(static_cast<std::size_t>(need), u'\0');
    err = U_ZERO_ERROR;
    u_strToUpper(upper.data(), need, units.data(), len, "", &err);
    if (U_FAILURE(err)) return std::string(s);
    return from_utf16(upper);
}

std::string utf8_lenient(std::string_view bytes, bool* replaced) {
    if (replaced) *replaced = false;
    if (bytes.empty()) return {};
    // Every input byte yields at most one UTF-16 unit, except four-byte sequences (two
    // units for four bytes).
    std::u16string units(bytes.size(), u'\0');
    int32_t len = 0, subs = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strFromUTF8WithSub(units.data(), static_cast<int32_t>(units.size()), &len, bytes.data(),
                         static_cast<int32_t>(bytes.size()), 0xFFFD, &subs, &err);
    if (U_FAILURE(err)) return {};
    if (replaced) *replaced = subs > 0;
    if (subs == 0) return std::string(bytes);
    units.resize(static_cast<std::size_t>(len));
    return from_utf16(units);
}

std::string utf16_lenient(std::string_view bytes, bool big_endian) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto a = static_cast<unsigned char>(bytes[i]);
        auto b = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(static_cast<char16_t>(big_endian ? (a << 8 | b) : (b << 8 | a)));
    }
    return from_utf16(units);
}

}  // namespace tavo
