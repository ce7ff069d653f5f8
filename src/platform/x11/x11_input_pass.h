#pragma once
// The input of one EMR Assist pass on X11: an xcb connection of its own, used by the pass's
// thread alone, every event sent with XTest as a checked request, typing planned from the
// live XKB keymap.
#include <memory>

#include "platform/input_pass.h"

namespace platform::x11 {

std::expected<std::unique_ptr<InputPass>, std::string> open_input_pass();

}  // namespace platform::x11
