/*
 * Checks how address text is split into origin, path and query, and which addresses count as the
 * program's own pages. The tables pass text to parse_address and read the result through origin_of
 * and the address's fields. Origins come out in one normal form, so two spellings of the same site
 * give equal text. The last test sets the builder of local addresses against the check that
 * recognises them.
 */
#include "pages/page_address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavo {
namespace {

// Addresses as a document's location gives them, including characters that browsers leave
// unescaped but the generic URI syntax does not allow.
TEST(PageAddress, PartsOfDocumentAddresses) {
    struct Case {
        std::string text, origin, path, query;
        bool userinfo;
    };
    // A scheme's default port is dropped (443 for https) while 8443 stays. A lone "%" becomes
    // "%25", but a valid "%41" is kept. Fragments disappear. Without a path, https gives "/" and
    // tavo-page gives an empty path.
    const std::vector<Case> cases = {
        {"https://prod.tavo.test/visits/1?tab=note#top", "https://prod.tavo.test", "/visits/1", "tab=note", false},
        {"https://prod.tavo.test", "https://prod.tavo.test", "/", "", false},
        {"HTTPS://Prod.Tavo.Test:443/a", "https://prod.tavo.test", "/a", "", false},
        {"https://prod.tavo.test:8443/a", "https://prod.tavo.test:8443", "/a", "", false},
        {"http://prod.tavo.test:80/", "http://prod.tavo.test", "/", "", false},
        {"https://u:p@evil.example/x", "https://evil.example", "/x", "", true},
        {"https://prod.tavo.test/a|b^c{d}?q=a|b", "https://prod.tavo.test", "/a%7Cb%5Ec%7Bd%7D", "q=a%7Cb", false},
        {"https://prod.tavo.test/caf\xc3\xa9", "https://prod.tavo.test", "/caf%C3%A9", "", false},
        {"https://prod.tavo.test/100%/x%41", "https://prod.tavo.test", "/100%25/x%41", "", false},
        {"https://prod.tavo.test/#a#b", "https://prod.tavo.test", "/", "", false},
        {"https://[::1]:8080/", "https://[::1]:8080", "/", "", false},
        {"tavo-page://local/status.html?env=production", "tavo-page://local", "/status.html", "env=production", false},
        {"tavo-page://local", "tavo-page://local", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto address = parse_address(c.text);
        ASSERT_TRUE(address.has_value());
        EXPECT_EQ(origin_of(*address), c.origin);
        EXPECT_EQ(address->path, c.path);
        EXPECT_EQ(address->query, c.query);
        EXPECT_EQ(address->has_userinfo, c.userinfo);
    }
}

// An address needs a scheme and, if it has a port, a numeric one. Spaces and line breaks are
// refused, not escaped as "|" is.
TEST(PageAddress, NotAbsoluteAddresses) {
    for (std::string text : {"", "status.html", "/status.html", "//prod.tavo.test/", "https://prod.tavo.test/a b",
                             "https://prod.tavo.test/\n", "https://prod.tavo.test:x/"}) {
        EXPECT_FALSE(parse_address(text).has_value()) << text;
    }
}

// Scheme and host must match as a whole, in either case of letters; a port, a user name or missing
// slashes rule an address out.
TEST(PageAddress, LocalPagesAreOursExactly) {
    EXPECT_EQ(local_page_url("status.html", "env=staging"), "tavo-page://local/status.html?env=staging");
    EXPECT_TRUE(is_local_page_address(local_page_url("index.html")));
    EXPECT_TRUE(is_local_page_address("TAVO-PAGE://LOCAL/index.html"));
    for (std::string text : {"tavo-page://local.x/index.html", "tavo-page://x/index.html", "tavo-page://local:1/",
                             "tavo-page://a@local/", "tavo-pages://local/", "https://local/", "tavo-page:local/x"}) {
        EXPECT_FALSE(is_local_page_address(text)) << text;
    }
}

}  // namespace
}  // namespace tavo
