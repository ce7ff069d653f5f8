#include "assist/title_fingerprint.h"

#include <highwayhash/sip_hash.h>

#include <string>

#include "emr/fill_text.h"

namespace tavo::assist {
namespace {

// A window-text buffer of 512 units holds 511 and the terminator.
constexpr std::size_t title_max_units = 511;

void put_le(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

std::optional<std::uint64_t> title_fingerprint(std::string_view title) {
    std::u16string units;
    for (char32_t c : to_code_points(title)) {
        if (c >= 0x10000) {
            if (units.size() + 2 > title_max_units) break;
            units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3ff)));
        } else {
            if (units.size() + 1 > title_max_units) break;
            units.push_back(static_cast<char16_t>(c));
        }
    }
    if (units.empty()) return std::nullopt;
    std::string hashed;
    put_le(hashed, units.size(), 8);
    for (char16_t unit : units) put_le(hashed, unit, 2);
    const highwayhash::HH_U64 key[2] = {0, 0};
    return highwayhash::SipHash13(key, hashed.data(), hashed.size());
}

std::optional<std::uint64_t> window_title_fingerprint(const App& app, platform::WindowId window) {
    auto attributes = app.desk().windows().window_attributes(window);
    if (!attributes) return std::nullopt;
    return title_fingerprint(attributes->title);
}

}  // namespace tavo::assist
