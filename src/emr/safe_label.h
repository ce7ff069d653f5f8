#pragma once
#include <string>
#include <string_view>

namespace tavo {

// The log-safe form of a section key or field label: a known label such as "subjective" or
// "hpi", else "other", so that no chart text reaches the log.
std::string safe_label(std::string_view text);

}  // namespace tavo
