#pragma once
// What the fill hands on: per planned target its keys, how it ended and the box it went into.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "emr/locate_records.h"
#include "emr/window_rect.h"
#include "platform/accessibility_tree.h"
#include "platform/windows.h"

namespace tavo {

// The EMR window as the run hands it over: its rectangle when the screenshot was taken.
struct EmrWindow {
    platform::WindowId hwnd = 0;
    std::uint32_t pid = 0;
    WindowRect rect;
    bool operator==(const EmrWindow&) const = default;
};

struct FillResult {
    std::vector<std::string> keys;
    std::optional<std::string> outcome;  // none when pasted, else the reason
    platform::ElementRef element;        // the text box, for a pasted target that had one
};

// The target's field label when it has a non-blank one, else its first section key: the name
// the user reads in messages.
std::string box_name(const FillTarget& target);

// Every section key through safe_label, joined with "+": the label of the fill's log lines.
std::string log_label(const FillTarget& target);

// Screenshot pixels to screen pixels of the window.
Point screen_point(const EmrWindow& window, std::uint32_t shot_width, std::uint32_t shot_height, Point shot);
WindowRect screen_box(const EmrWindow& window, std::uint32_t shot_width, std::uint32_t shot_height, const EmrBox& box);

}  // namespace tavo
