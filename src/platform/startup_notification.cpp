#include "platform/startup_notification.h"

namespace platform {

std::optional<std::uint32_t> startup_id_time(std::string_view startup_id) {
    // The first "_TIME" counts, as the desktop toolkits read it.
    constexpr std::string_view marker = "_TIME";
    auto at = startup_id.find(marker);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view digits = startup_id.substr(at + marker.size());
    std::uint64_t value = 0;
    std::size_t count = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') break;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFull) return std::nullopt;
        ++count;
    }
    if (count == 0) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::string startup_remove_message(std::string_view startup_id) {
    std::string out = "remove: ID=";
    for (char c : startup_id) {
        if (c == ' ' || c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

}  // namespace platform
