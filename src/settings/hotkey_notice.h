#pragma once
// The notice about hotkeys that another program holds, shown in the tray menu, the tray
// tooltip and on the dictation bar.
#include <string>

namespace tavo {

struct HotkeyNotice {
    std::string title;        // "{} {} used by another app"
    std::string body;         // what to do about it
    std::string short_title;  // the title, or a shorter text when it is over 100 bytes
    bool operator==(const HotkeyNotice&) const = default;
};

}  // namespace tavo
