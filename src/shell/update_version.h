#pragma once
// Semantic versions (2.0.0) of the application and of the offered releases: what the update
// check compares and what a signature's version token must name.
#include <compare>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tavo {

struct SemVer {
    unsigned long long major = 0, minor = 0, patch = 0;
    std::vector<std::string> pre_release;  // dot-separated identifiers; empty: a release
};

// Reads "1.2.3", "1.2.3-rc.1", "1.2.3+build" (a leading "v" is allowed; build metadata is
// dropped, as it plays no part in ordering). The error says why the text is not a version.
std::expected<SemVer, std::string> parse_semver(std::string_view text);

// SemVer precedence: numbers first, then a pre-release sorts before its release, and
// pre-release identifiers compare numerically or as ASCII, shorter lists first.
std::strong_ordering compare_semver(const SemVer& a, const SemVer& b);

}  // namespace tavo
