#pragma once
#include <optional>
#include <string_view>

namespace platform {

// A decimal floating-point number with an optional sign and nothing around it; none for other
// text and for "nan" and "inf", which a clamp would let through.
std::optional<double> read_finite_decimal(std::string_view text);

}  // namespace platform
