#pragma once
// The scripts that every window's page gets: the page-side invoke object in the page's
// world, and the channel end (Qt's qwebchannel.js with our stamping) in a private world.
#include <QString>

#include <optional>

namespace platform::qt {

QString main_world_script();
// None when Qt's channel library is missing from its resources.
std::optional<QString> channel_world_script();

}  // namespace platform::qt
