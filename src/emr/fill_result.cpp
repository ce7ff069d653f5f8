/*
 * Names a target for messages and for the log, and maps screenshot coordinates to the screen by
 * scaling them to the window's size and adding its position.
 */
#include "emr/fill_result.h"

#include "emr/safe_label.h"
#include "emr/sections.h"

namespace tavo {

std::string box_name(const FillTarget& target) {
    if (target.fieldLabel && !trim_note_space(*target.fieldLabel).empty()) return *target.fieldLabel;
    return target.keys.empty() ? std::string() : target.keys.front();
}

std::string log_label(const FillTarget& target) {
    std::string out;
    for (const auto& key : target.keys) {
        if (!out.empty()) out += '+';
        out += safe_label(key);
    }
    return out;
}

// For a window at 100,50 sized 1600x900 and an 800x450 screenshot, the point 200,100 lands on
// 500,250. A zero screenshot size is replaced by 1 to avoid dividing by zero.
Point screen_point(const EmrWindow& window, std::uint32_t shot_width, std::uint32_t shot_height, Point shot) {
    const double w = shot_width ? static_cast<double>(shot_width) : 1.0;
    const double h = shot_height ? static_cast<double>(shot_height) : 1.0;
    return {window.rect.x + shot.x * window.rect.width / w, window.rect.y + shot.y * window.rect.height / h};
}

WindowRect screen_box(const EmrWindow& window, std::uint32_t shot_width, std::uint32_t shot_height,
                      const EmrBox& box) {
    const double w = shot_width ? static_cast<double>(shot_width) : 1.0;
    const double h = shot_height ? static_cast<double>(shot_height) : 1.0;
    const Point top_left = screen_point(window, shot_width, shot_height, {box.x, box.y});
    // Width and height are only scaled; the window's position belongs to the corner alone.
    return {top_left.x, top_left.y, box.width * window.rect.width / w, box.height * window.rect.height / h};
}

}  // namespace tavo
