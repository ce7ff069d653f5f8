#include "settings/settings_repair.h"

#include "settings/settings_unicode.h"

namespace tavo {

std::string repair_json_syntax(std::string_view t) {
    std::string out;
    out.reserve(t.size());
    bool in_string = false;
    std::size_t i = 0;
    while (i < t.size()) {
        const char c = t[i];
        if (in_string) {
            if (c == '\\') {
                // The escaped character goes with the backslash, whatever it is.
                std::size_t end = i + 1;
                if (end < t.size()) next_code_point(t, end);
                out.append(t.substr(i, end - i));
                i = end;
                continue;
            }
            if (c == '"') in_string = false;
            out += c;
            ++i;
            continue;
        }
        if (c == '"') {
            in_string = true;
            out += c;
            ++i;
            continue;
        }
        if (c == ',') {
            std::size_t j = i + 1;
            while (j < t.size()) {
                std::size_t next = j;
                if (!is_white_space(next_code_point(t, next))) break;
                j = next;
            }
            if (j < t.size() && (t[j] == '}' || t[j] == ']')) {
                ++i;  // trailing comma
                continue;
            }
            out += c;
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < t.size() && t[i + 1] == '/') {
            std::size_t nl = t.find('\n', i + 2);
            i = nl == std::string_view::npos ? t.size() : nl;  // the line feed itself is kept
            continue;
        }
        if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
            std::size_t end = t.find("*/", i + 2);
            i = end == std::string_view::npos ? t.size() : end + 2;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

}  // namespace tavo
