#include "emr/window_rect.h"

#include <fmt/format.h>

#include <cmath>

namespace tavo {

bool rect_moved(const WindowRect& a, const WindowRect& b) {
    auto apart = [](double p, double q) { return std::abs(p - q) > 2.0; };
    return apart(a.x, b.x) || apart(a.y, b.y) || apart(a.width, b.width) || apart(a.height, b.height);
}

double rect_overlap(const WindowRect& a, const WindowRect& b) {
    // fmin and fmax take the other operand when one is not a number.
    const double width = std::fmin(a.x + a.width, b.x + b.width) - std::fmax(a.x, b.x);
    const double height = std::fmin(a.y + a.height, b.y + b.height) - std::fmax(a.y, b.y);
    // An extent that is still not a number (both operands were) means no intersection either.
    if (!(width > 0) || !(height > 0)) return 0;
    const double intersection = width * height;
    const double overlap = intersection / (a.width * a.height + b.width * b.height - intersection);
    // A size that is not a number leaves no meaningful ratio.
    return std::isnan(overlap) ? 0 : overlap;
}

std::string rect_text(const WindowRect& rect) {
    return fmt::format("{:.0f},{:.0f} w{:.0f} h{:.0f}", rect.x, rect.y, rect.width, rect.height);
}

}  // namespace tavo
