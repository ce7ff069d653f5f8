#include "settings/hotkey_label.h"

#include <algorithm>
#include <array>
#include <utility>

#include "settings/settings_unicode.h"

namespace tavo {
namespace {

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    std::ranges::transform(out, out.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return out;
}

void strip_repeated(std::string_view& s, std::string_view prefix) {
    while (s.starts_with(prefix)) s.remove_prefix(prefix.size());
}

}  // namespace

std::string hotkey_label_part(std::string_view part) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> modifiers{{
        {"commandorcontrol", "Ctrl"},
        {"cmdorctrl", "Ctrl"},
        {"control", "Ctrl"},
        {"ctrl", "Ctrl"},
        {"alt", "Alt"},
        {"option", "Alt"},
        {"shift", "Shift"},
        {"super", "Win"},
        {"meta", "Win"},
        {"cmd", "Win"},
        {"command", "Win"},
    }};
    const std::string lower = ascii_lower(part);
    for (const auto& [word, label] : modifiers)
        if (lower == word) return std::string(label);
    strip_repeated(part, "Key");
    strip_repeated(part, "Digit");
    return to_upper(part);
}

std::string hotkey_label(std::string_view text) {
    std::string out;
    bool first = true;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t plus = text.find('+', start);
        if (plus == std::string_view::npos) plus = text.size();
        std::string_view part = trim_white_space(text.substr(start, plus - start));
        if (!part.empty()) {
            if (!first) out += '+';
            out += hotkey_label_part(part);
            first = false;
        }
        start = plus + 1;
    }
    return out;
}

}  // namespace tavo
