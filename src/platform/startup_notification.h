#pragma once
// The freedesktop start-up notification as a second start hands it over: the launch's id
// (DESKTOP_STARTUP_ID) says when the user asked for the launch, which is what the window
// manager weighs before it lets a window take the focus, and the launch is ended by a
// "remove" message naming the id.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The X server time stamp an id carries after "_TIME" (decimal, 32 bits); none when it
// carries none or the number does not fit.
std::optional<std::uint32_t> startup_id_time(std::string_view startup_id);

// "remove: ID=<id>" with spaces, double quotes and backslashes in the id escaped by a
// backslash, as the protocol's values are written.
std::string startup_remove_message(std::string_view startup_id);

}  // namespace platform
