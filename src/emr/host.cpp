#include "emr/host.h"

#include <fmt/format.h>

#include <algorithm>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "settings/settings_unicode.h"

namespace tavo {
namespace {

bool has_white_space(std::string_view utf8) {
    for (std::size_t pos = 0; pos < utf8.size();) {
        if (is_white_space(next_code_point(utf8, pos))) return true;
    }
    return false;
}

std::size_t code_point_count(std::string_view utf8) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < utf8.size(); ++count) next_code_point(utf8, pos);
    return count;
}

std::string lower_case(std::string_view utf8) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "file:" anything, or a drive path such as C:\charts.
bool is_file_address(std::string_view lower) {
    if (lower.starts_with("file:")) return true;
    return code_point_count(lower) >= 3 && lower.size() >= 2 && is_ascii_letter(lower[0]) && lower[1] == ':';
}

std::string_view cut_at_first(std::string_view text, std::string_view stops) {
    return text.substr(0, std::min(text.find_first_of(stops), text.size()));
}

}  // namespace

std::optional<std::string> site_of_address(std::string_view text) {
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty() || has_white_space(trimmed)) return std::nullopt;
    const std::string lower = lower_case(trimmed);

    if (is_file_address(lower)) {
        std::string_view name = trimmed;
        if (auto slash = name.find_last_of("/\\"); slash != std::string_view::npos) name.remove_prefix(slash + 1);
        name = cut_at_first(name, "?#");
        if (name.empty()) return std::nullopt;
        return fmt::format("file: {}", name);
    }

    std::string_view host = lower;
    if (auto scheme = host.find("://"); scheme != std::string_view::npos) host.remove_prefix(scheme + 3);
    host = cut_at_first(host, "/?#");
    if (auto at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
    host = cut_at_first(host, ":");
    if (host.find('.') == std::string_view::npos && host != "localhost") return std::nullopt;
    return std::string(host);
}

}  // namespace tavo
