#pragma once
// Rectangles of other applications' windows and controls, in screen pixels.
#include <string>

#include "platform/windows.h"

namespace tavo {

using WindowRect = platform::ScreenRect;

// Whether any of x, y, width, height differ by more than 2 pixels.
bool rect_moved(const WindowRect& a, const WindowRect& b);
// Intersection over union; 0 when they do not intersect. In the edge comparisons a coordinate
// that is not a number gives way to the other operand; where no number is left, the answer is 0.
double rect_overlap(const WindowRect& a, const WindowRect& b);
// "{x},{y} w{width} h{height}", no decimals.
std::string rect_text(const WindowRect& rect);

}  // namespace tavo
