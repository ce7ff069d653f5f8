// Addresses from pages: parsing, the service-address rule and the web-app addresses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/web_app.h"

namespace tavo {
namespace {

// When parses is false, service is never compared, so rows that fail to parse carry false there
// only as a filler.
struct ServiceCase {
    const char* text;
    bool parses;
    bool service;
};

TEST(ServiceUrl, HttpsOnTheServiceDomainOrASubdomain) {
    // The service rule compares whole host labels. "prod.tavo.test" passes because a dot comes
    // before "tavo.test"; "eviltavo.test" has the same ending without that dot, and
    // "tavo.test.evil.example" has the name only at its front. Scheme and host ignore case, but
    // http fails even on the right host, as does a host with a trailing dot.
    const std::vector<ServiceCase> rows{
        {"https://tavo.test", true, true},
        {"https://prod.tavo.test/visits?x=1", true, true},
        {"https://a.b.tavo.test/", true, true},
        {"HTTPS://Prod.TAVO.test/login", true, true},
        {"http://prod.tavo.test/", true, false},
        {"https://eviltavo.test/", true, false},
        {"https://tavo.test.evil.example/", true, false},
        {"https://prod.tavo.test.:443/", true, false},
        {"mailto:help@tavo.test", true, false},
        {"https:prod.tavo.test", true, false},
        {"prod.tavo.test/login", false, false},
        {"", false, false},
        {"https://prod.tavo.test\\@evil.example/", false, false},
        {"https://prod.tavo.test/log\tin", false, false},
        {" https://prod.tavo.test/", false, false},
        {"https://prod.tavo.test/a b", false, false},
        {"https://prod.tavo.test/\x7F", false, false},
        {"https://pröd.tavo.test/", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        auto address = parse_web_address(row.text);
        EXPECT_EQ(address.has_value(), row.parses);
        // A failed parse leaves nothing to dereference, and the EXPECT above does not stop the
        // test, so this guard lets the later rows still run.
        if (address) {
            EXPECT_EQ(is_service_url(*address), row.service);
        }
    }
}

TEST(ServiceUrl, TheSerialisationIsOfTheNormalisedAddress) {
    struct Row {
        const char* text;
        const char* serialised;
        const char* host;
        const char* path;
        bool user;
    };
    // Each row isolates one effect: "/a/../login" folds to "/login", "%2f" in the query becomes
    // "%2F", and "%6C" is decoded to "l". A double slash stays in the path, a missing path stays
    // empty rather than becoming "/", and a bare "@" already counts as user info.
    const std::vector<Row> rows{
        {"HTTPS://PROD.tavo.test/a/../login?next=%2f#top", "https://prod.tavo.test/login?next=%2F#top",
         "prod.tavo.test", "/login", false},
        {"https://prod.tavo.test/%6Cogin", "https://prod.tavo.test/login", "prod.tavo.test", "/login", false},
        {"https://prod.tavo.test", "https://prod.tavo.test", "prod.tavo.test", "", false},
        {"https://prod.tavo.test//login", "https://prod.tavo.test//login", "prod.tavo.test", "//login", false},
        {"https://me:pw@prod.tavo.test/login", "https://me:pw@prod.tavo.test/login", "prod.tavo.test", "/login", true},
        {"https://@prod.tavo.test/login", "https://@prod.tavo.test/login", "prod.tavo.test", "/login", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        auto address = parse_web_address(row.text);
        // ASSERT ends the test here, because the lines below dereference the result.
        ASSERT_TRUE(address.has_value());
        EXPECT_EQ(address->text, row.serialised);
        EXPECT_EQ(address->host, row.host);
        EXPECT_EQ(address->path, row.path);
        EXPECT_EQ(address->has_user_info, row.user);
    }
}

TEST(AppUrl, HomeAndNewVisitOfEachEnvironment) {
    EXPECT_EQ(app_url(Environment::Production, false).text, "https://prod.tavo.test");
    EXPECT_EQ(app_url(Environment::Staging, false).text, "https://app.tavo.test");
    EXPECT_EQ(app_url(Environment::Production, true).text, "https://prod.tavo.test/visits?openNewVisit=true");
    EXPECT_EQ(app_url(Environment::Staging, true).host, "app.tavo.test");
    // The program's own addresses have to satisfy the same rule that is applied to addresses from
    // pages.
    EXPECT_TRUE(is_service_url(app_url(Environment::Staging, true)));
}

}  // namespace
}  // namespace tavo
