#include <gtest/gtest.h>

#include "desktop_fixture.h"
#include "emr/app_names.h"
#include "emr/host.h"
#include "emr/identity.h"

namespace {

using platform::ElementRole;

TEST(SiteOfAddress, HostFileOrNothing) {
    struct Case {
        const char* text;
        std::optional<std::string> site;
    };
    const Case cases[] = {
        {"https://user:pw@Chart.Example.ORG:8443/path/x?y=1#z", "chart.example.org"},
        {"  chart.example.org/visits  ", "chart.example.org"},
        {"http://localhost:3000/", "localhost"},
        {"http://intranet/emr", std::nullopt},
        {"C:\\charts\\visit.html", "file: visit.html"},
        {"file:///home/dr/Charts/Visit%201.html?x#top", "file: Visit%201.html"},
        {"FILE:///tmp/", std::nullopt},
        {"blood pressure chart", std::nullopt},
        {"chart.example.org\u00a0x", std::nullopt},  // a no-break space is white space too
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"https://ÉMR.example/", "émr.example"},
        {"mailto:dr@clinic.example", "clinic.example"},
        {"c:", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(tavo::site_of_address(c.text), c.site) << c.text;
}

TEST(AppNames, ImageFileNameAndDisplayName) {
    const std::pair<const char*, const char*> files[] = {
        {"/usr/lib/firefox-esr/firefox-esr", "firefox-esr"},
        {"C:\\Program Files\\EMR\\Emr.EXE", "Emr"},
        {"/opt/emr/emr.exe", "emr"},
        {"/opt/emr/emr.Exe", "emr.Exe"},
        {"emr", "emr"},
    };
    for (const auto& [path, file] : files) EXPECT_EQ(tavo::image_file_name(path), file) << path;

    const std::pair<const char*, const char*> names[] = {
        {"WINWORD", "Word"}, {"javaw", "the Java app"}, {"firefox-esr", "Firefox"},
        {"Chrome", "Chrome"}, {"Accuro", "Accuro"},     {"", ""},
    };
    for (const auto& [exe, name] : names) EXPECT_EQ(tavo::friendly_app_name(exe), name) << exe;
}

struct Identity : emr_test::DesktopFixture {
    fakes::FakeElementPtr window_element;

    // A browser window whose text fields hold `texts`, in tree order, under a toolbar.
    void browser(const std::string& exe, std::vector<std::optional<std::string>> texts) {
        window(1, 300, exe);
        window_element = fakes::fake_element(ElementRole::Other, 300);
        auto toolbar = fakes::adopt(window_element, fakes::fake_element(ElementRole::Other, 300));
        for (auto& text : texts) {
            auto field = fakes::adopt(toolbar, fakes::fake_element(ElementRole::Edit, 300));
            if (text) field->value = platform::ElementValue{*text, false};
        }
        desk.tree.windows.push_back({1, window_element});
    }
};

TEST_F(Identity, BrowserSiteComesFromTheFirstAddressAmongEightFields) {
    browser("firefox-esr", {std::nullopt, "blood pressure", "https://Chart.Example.org/patients/12"});
    auto identity = tavo::emr_identity(app, 1, 300);
    EXPECT_EQ(identity, (tavo::EmrApp{"firefox-esr", "Firefox", "chart.example.org", true}));
}

TEST_F(Identity, AnAddressPastTheEighthFieldIsNotRead) {
    std::vector<std::optional<std::string>> texts(8, std::string("search words"));
    texts.push_back("https://chart.example.org/");
    browser("chromium", texts);
    auto identity = tavo::emr_identity(app, 1, 300);
    EXPECT_TRUE(identity.browser);
    EXPECT_EQ(identity.host, std::nullopt);
}

TEST_F(Identity, UnreadableTreeLeavesTheHostAbsent) {
    browser("Chrome", {"https://chart.example.org/"});
    desk.tree.unreachable = true;
    EXPECT_EQ(tavo::emr_identity(app, 1, 300), (tavo::EmrApp{"chrome", "Chrome", std::nullopt, true}));
}

TEST_F(Identity, OtherApplicationsHaveNoHostAndTheirTreeIsNotRead) {
    browser("Accuro", {"https://chart.example.org/"});
    EXPECT_EQ(tavo::emr_identity(app, 1, 300), (tavo::EmrApp{"accuro", "Accuro", std::nullopt, false}));
    EXPECT_EQ(desk.tree.calls, 0);
}

TEST_F(Identity, UnreadableExecutableGivesEmptyNames) {
    EXPECT_EQ(tavo::emr_identity(app, 1, 999), (tavo::EmrApp{"", "", std::nullopt, false}));
}

}  // namespace
