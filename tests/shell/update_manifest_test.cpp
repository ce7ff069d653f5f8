/*
 * Checks how a release manifest is read and how its version is compared with the running one. The
 * main table pairs a JSON text and a running version with one of three results: an offer, nothing
 * to offer, or an error whose text contains a given part. The two helpers build a well-formed
 * manifest, so a case can spoil a single piece of it. A separate test feeds malformed version
 * texts straight to the version parser.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/update_manifest.h"
#include "shell/update_version.h"

namespace {

// Takes the platforms as raw JSON, so a case can pass a wrong type such as "[]". The version goes
// in unescaped and must not contain quotes or backslashes.
std::string manifest(const std::string& version, const std::string& platforms) {
    return R"({"version":")" + version + R"(","notes":"n","pub_date":"2026-12-01T00:00:00Z","platforms":)" +
           platforms + "}";
}

std::string ours(const std::string& url = "https://cdn.example/tavo-desktop") {
    return R"({"linux-x86_64":{"url":")" + url + R"(","signature":"c2ln"}})";
}

struct ManifestCase {
    const char* name;
    std::string json;
    const char* running;
    // UpToDate covers more than an equal version: an older release and a release with no entry for
    // this platform give the same result.
    enum { Offer, UpToDate, Error } expect;
    // Read only for Error cases, which each supply their own text.
    const char* error_part = "";  // a part of the error text
};

void PrintTo(const ManifestCase& c, std::ostream* os) { *os << c.name; }

// Versions compare by number and not as text: 0.2.100 beats 0.2.99 although "1" sorts before "9".
// A pre-release ranks below its release, so 0.2.53-rc.1 is not offered to 0.2.53, and build
// metadata such as "+7" does not count. The NotesNotText case has no platform entry, which alone
// would mean up to date, so its error shows that notes are checked even then. The Oversized case
// only adds trailing spaces, which JSON allows, so size is the sole reason to refuse it.
const ManifestCase manifest_cases[] = {
    {"HigherPatch", manifest("0.2.54", ours()), "0.2.53", ManifestCase::Offer},
    {"HigherMinorWithLowerPatch", manifest("0.3.0", ours()), "0.2.53", ManifestCase::Offer},
    {"LeadingV", manifest("v0.2.54", ours()), "0.2.53", ManifestCase::Offer},
    {"Equal", manifest("0.2.53", ours()), "0.2.53", ManifestCase::UpToDate},
    {"EqualButForBuildMetadata", manifest("0.2.53+7", ours()), "0.2.53", ManifestCase::UpToDate},
    {"Lower", manifest("0.2.52", ours()), "0.2.53", ManifestCase::UpToDate},
    {"NumericNotTextual", manifest("0.2.100", ours()), "0.2.99", ManifestCase::Offer},
    {"PreReleaseOfTheRunningVersionIsOlder", manifest("0.2.53-rc.1", ours()), "0.2.53", ManifestCase::UpToDate},
    {"ReleaseAfterItsPreRelease", manifest("0.2.53", ours()), "0.2.53-rc.1", ManifestCase::Offer},
    {"PreReleaseNumbersCompareAsNumbers", manifest("0.2.53-rc.10", ours()), "0.2.53-rc.9", ManifestCase::Offer},
    {"LongerPreReleaseIsNewer", manifest("0.2.53-rc.1.1", ours()), "0.2.53-rc.1", ManifestCase::Offer},
    {"NumericIdentifierBeforeText", manifest("0.2.53-1", ours()), "0.2.53-alpha", ManifestCase::UpToDate},
    {"NoEntryForThisPlatform", manifest("0.2.54", R"({"windows-x86_64":{"url":"https://x/a","signature":"s"}})"),
     "0.2.53", ManifestCase::UpToDate},
    {"HttpDownload", manifest("0.2.54", ours("http://cdn.example/tavo-desktop")), "0.2.53", ManifestCase::Error,
     "not https"},
    {"NotJson", "{\"version\": ", "0.2.53", ManifestCase::Error, "is not JSON"},
    {"NotAnObject", "[1,2]", "0.2.53", ManifestCase::Error, "not a JSON object"},
    {"VersionNotText", R"({"version":54,"platforms":{}})", "0.2.53", ManifestCase::Error, "version that is not"},
    {"VersionNotSemantic", manifest("0.2", ours()), "0.2.53", ManifestCase::Error, "not a version"},
    {"VersionWithLeadingZero", manifest("0.02.54", ours()), "0.2.53", ManifestCase::Error, "not a version"},
    {"PlatformsNotObject", manifest("0.2.54", "[]"), "0.2.53", ManifestCase::Error, "not an object"},
    {"NoPlatforms", R"({"version":"0.2.54"})", "0.2.53", ManifestCase::Error, "no platforms"},
    {"UrlNotText", manifest("0.2.54", R"({"linux-x86_64":{"url":1,"signature":"s"}})"), "0.2.53",
     ManifestCase::Error, "url that is not"},
    {"NoSignature", manifest("0.2.54", R"({"linux-x86_64":{"url":"https://x/a"}})"), "0.2.53", ManifestCase::Error,
     "no signature"},
    {"NotesNotText", R"({"version":"0.2.54","notes":[],"platforms":{}})", "0.2.53", ManifestCase::Error,
     "notes that is not"},
    {"Oversized", manifest("0.2.54", ours()) + std::string(64 * 1024, ' '), "0.2.53", ManifestCase::Error,
     "too large"},
};

struct Manifest : ::testing::TestWithParam<ManifestCase> {};

TEST_P(Manifest, OffersOnlyAStrictlyHigherVersionForThisPlatform) {
    const ManifestCase& c = GetParam();
    // The result has two layers: the outer one holds a value or an error, and the inner one is
    // empty when there is nothing to offer. An empty inner value is therefore a success.
    auto read = tavo::read_update_manifest(c.json, c.running);
    switch (c.expect) {
        case ManifestCase::Offer:
            ASSERT_TRUE(read.has_value()) << read.error();
            // Fatal, because the checks below dereference the inner value.
            ASSERT_TRUE(read->has_value());
            EXPECT_EQ((*read)->url, "https://cdn.example/tavo-desktop");
            // The signature comes back exactly as it stood in the manifest, still encoded;
            // decoding is left to the signature check.
            EXPECT_EQ((*read)->signature, "c2ln");
            break;
        case ManifestCase::UpToDate:
            ASSERT_TRUE(read.has_value()) << read.error();
            EXPECT_FALSE(read->has_value());
            break;
        case ManifestCase::Error:
            ASSERT_FALSE(read.has_value());
            EXPECT_NE(read.error().find(c.error_part), std::string::npos) << read.error();
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Manifest, ::testing::ValuesIn(manifest_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The last text has a major number of 23 digits, beyond the 20 that a 64-bit integer can hold, so
// it must be refused and not wrap around. "1.2.3-01" fails because a numeric pre-release part may
// not have a leading zero, "1.2.3-a..b" because a part is empty, and "1.2.3 " because trailing
// blanks are not trimmed.
TEST(SemVer, RefusesWhatIsNotAVersion) {
    for (const char* text : {"", "1", "1.2", "1.2.3.4", "1.2.x", "1.2.3-", "1.2.3-a..b", "1.2.3-01", "1.2.3+",
                             "-1.2.3", "1.2.3 ", "99999999999999999999999.0.0"})
        EXPECT_FALSE(tavo::parse_semver(text).has_value()) << text;
}

}  // namespace
