#include "pages/emr_review_size.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tavo {

std::optional<double> review_height(std::string_view value) {
    std::string_view digits = value;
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
    return std::clamp(std::ceil(number), review_min_height, review_max_height);
}

}  // namespace tavo
