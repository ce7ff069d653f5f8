/*
 * Reduces a placeholder name to one comparable spelling: `{{ Last_Name }}` and `last_name` both
 * give `last_name`.
 */
#include "assist/placeholder.h"

#include "settings/settings_unicode.h"

namespace tavo {

std::string normalize_placeholder(std::string_view text) {
    std::string_view view = trim_white_space(text);
    while (!view.empty() && (view.front() == '{' || view.front() == '}')) view.remove_prefix(1);
    while (!view.empty() && (view.back() == '{' || view.back() == '}')) view.remove_suffix(1);
    // Space inside the braces can be trimmed only once the braces are gone.
    view = trim_white_space(view);
    std::string out(view);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace tavo
