#include "settings/hotkey_notice.h"

#include <fmt/format.h>

#include "settings/hotkey_label.h"

namespace tavo {

std::string join_hotkey_names(const std::vector<std::string>& names) {
    if (names.empty()) return {};
    if (names.size() == 1) return names.front();
    std::string head;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        if (i > 0) head += ", ";
        head += names[i];
    }
    return fmt::format("{} and {}", head, names.back());
}

std::optional<HotkeyNotice> build_hotkey_notice(const std::vector<std::string>& texts,
                                                const std::optional<std::string>& other_copy) {
    if (texts.empty()) return std::nullopt;
    std::vector<std::string> names;
    for (const std::string& text : texts) names.push_back(hotkey_label(text));
    const bool one = texts.size() == 1;

    HotkeyNotice notice;
    notice.title = fmt::format("{} {} used by another app", join_hotkey_names(names), one ? "is" : "are");
    notice.body = other_copy ? fmt::format("{} is also running and has {}. Quit it from its tray icon, then choose Retry.",
                                           *other_copy, one ? "it" : "them")
                             : "Probably another copy of TAVO Desktop. Quit it from its tray icon, then choose Retry.";
    notice.short_title = notice.title.size() <= notice_short_title_limit ? notice.title
                                                                         : "Some hotkeys are used by another app";
    return notice;
}

bool notice_changed(const std::optional<HotkeyNotice>& before, const std::optional<HotkeyNotice>& after) {
    if (before.has_value() != after.has_value()) return true;
    if (!before) return false;
    return before->title != after->title || before->short_title != after->short_title;
}

}  // namespace tavo
