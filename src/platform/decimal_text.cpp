#include "platform/decimal_text.h"

#include <charconv>
#include <cmath>

namespace platform {

std::optional<double> read_finite_decimal(std::string_view text) {
    std::string_view digits = text;
    // from_chars takes a leading "-" but not "+".
    if (digits.starts_with('+')) {
        digits.remove_prefix(1);
        if (digits.starts_with('-') || digits.starts_with('+')) return std::nullopt;
    }
    if (digits.empty()) return std::nullopt;
    double number = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

}  // namespace platform
