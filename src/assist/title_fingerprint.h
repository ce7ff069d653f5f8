#pragma once
// A fingerprint of the EMR window's title, so a pass notices when another chart opens in the
// same window. It only detects a change; it is no secret and is never sent anywhere.
#include <cstdint>
#include <optional>
#include <string_view>

#include "shell/app.h"

namespace tavo::assist {

// SipHash-1-3 with zero keys over the title's UTF-16 length (64-bit little-endian) and its
// units (little-endian), at most 511 of them; none for an empty title.
std::optional<std::uint64_t> title_fingerprint(std::string_view title);
std::optional<std::uint64_t> window_title_fingerprint(const App& app, platform::WindowId window);

}  // namespace tavo::assist
