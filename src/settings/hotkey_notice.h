#pragma once
// The notice about hotkeys that another program holds, shown in the tray menu, the tray
// tooltip and on the dictation bar.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tavo {

struct HotkeyNotice {
    std::string title;        // "{} {} used by another app"
    std::string body;         // what to do about it
    std::string short_title;  // the title, or a shorter text when it is over 100 bytes
    bool operator==(const HotkeyNotice&) const = default;
};

inline constexpr std::size_t notice_short_title_limit = 100;

// "A", "A and B", "A, B and C".
std::string join_hotkey_names(const std::vector<std::string>& names);

// The notice for the refused hotkey texts, in role order; none when there are none.
// `other_copy` names another running copy of the program.
std::optional<HotkeyNotice> build_hotkey_notice(const std::vector<std::string>& texts,
                                                const std::optional<std::string>& other_copy);

// Whether the tray and the tooltip must show something else: one notice came or went, or
// the title or the short title differs (two long titles share one short title).
bool notice_changed(const std::optional<HotkeyNotice>& before, const std::optional<HotkeyNotice>& after);

}  // namespace tavo
