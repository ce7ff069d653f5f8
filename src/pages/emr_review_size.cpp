#include "pages/emr_review_size.h"

#include <algorithm>
#include <cmath>

#include "platform/decimal_text.h"

namespace tavo {

std::optional<double> review_height(std::string_view value) {
    auto number = platform::read_finite_decimal(value);
    if (!number) return std::nullopt;
    return std::clamp(std::ceil(*number), review_min_height, review_max_height);
}

}  // namespace tavo
