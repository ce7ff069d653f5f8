/*
 * Turns version text into a SemVer and orders two of them. Parsing peels the text from the outside
 * in: a leading "v", then the build metadata, then the pre-release, until three numeric fields are
 * left. Ordering leans on what parsing has checked, above all that numeric identifiers carry no
 * leading zeros, so a SemVer filled in by hand must keep that rule too.
 */
#include "shell/update_version.h"

#include <algorithm>
#include <charconv>

namespace tavo {
namespace {

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool identifier_chars(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

// Empty pieces are kept, so "1..3" gives "1", "", "3" and empty text gives one empty piece; the
// callers' character checks then refuse them. The pieces are views into the caller's text.
std::vector<std::string_view> split_dots(std::string_view s) {
    std::vector<std::string_view> parts;
    for (;;) {
        auto dot = s.find('.');
        parts.push_back(s.substr(0, dot));
        if (dot == std::string_view::npos) return parts;
        s.remove_prefix(dot + 1);
    }
}

}  // namespace

std::expected<SemVer, std::string> parse_semver(std::string_view text) {
    auto refuse = [text] { return std::unexpected("not a version: \"" + std::string(text.substr(0, 40)) + "\""); };
    std::string_view s = text;
    if (!s.empty() && s.front() == 'v') s.remove_prefix(1);
    // The build part goes first because it may itself hold a dash: in "1.2.3+a-b" a search for '-'
    // first would find a false pre-release.
    if (auto plus = s.find('+'); plus != std::string_view::npos) {
        for (auto part : split_dots(s.substr(plus + 1)))
            if (!identifier_chars(part)) return refuse();
        s = s.substr(0, plus);
    }
    std::string_view pre;
    bool has_pre = false;
    if (auto dash = s.find('-'); dash != std::string_view::npos) {
        pre = s.substr(dash + 1);
        s = s.substr(0, dash);
        has_pre = true;
    }
    auto core = split_dots(s);
    if (core.size() != 3) return refuse();
    SemVer v;
    unsigned long long* fields[] = {&v.major, &v.minor, &v.patch};
    for (std::size_t i = 0; i < 3; ++i) {
        auto part = core[i];
        if (!all_digits(part) || (part.size() > 1 && part.front() == '0')) return refuse();
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), *fields[i]);
        // Digits alone do not make a field fit: 18446744073709551616 is one past the 64-bit range
        // and is refused here rather than wrapped.
        if (ec != std::errc() || end != part.data() + part.size()) return refuse();
    }
    if (has_pre) {
        for (auto part : split_dots(pre)) {
            if (!identifier_chars(part)) return refuse();
            if (all_digits(part) && part.size() > 1 && part.front() == '0') return refuse();
            v.pre_release.emplace_back(part);
        }
    }
    return v;
}

std::strong_ordering compare_semver(const SemVer& a, const SemVer& b) {
    if (auto c = a.major <=> b.major; c != 0) return c;
    if (auto c = a.minor <=> b.minor; c != 0) return c;
    if (auto c = a.patch <=> b.patch; c != 0) return c;
    // With an empty list on either side the identifiers need no comparing: 1.0.0-rc against 1.0.0
    // is less, 1.0.0 against 1.0.0-rc is greater.
    if (a.pre_release.empty() || b.pre_release.empty())
        return b.pre_release.size() == 0 ? (a.pre_release.empty() ? std::strong_ordering::equal
                                                                   : std::strong_ordering::less)
                                         : std::strong_ordering::greater;
    std::size_t n = std::min(a.pre_release.size(), b.pre_release.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto& x = a.pre_release[i];
        const auto& y = b.pre_release[i];
        bool xn = all_digits(x), yn = all_digits(y);
        if (xn && yn) {
            // No leading zeros, so the longer number is the larger one.
            if (auto c = x.size() <=> y.size(); c != 0) return c;
            if (auto c = x <=> y; c != 0) return c;
        } else if (xn != yn) {
            // A numeric identifier sorts below one with letters, so 1.0.0-9 comes before
            // 1.0.0-alpha.
            return xn ? std::strong_ordering::less : std::strong_ordering::greater;
        } else if (auto c = x <=> y; c != 0) {
            return c;
        }
    }
    // All shared identifiers are equal here, so rc comes before rc.1.
    return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace tavo
