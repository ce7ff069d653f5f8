// The main window's page loads: the log line, the watchdog on the manual clock, and the
// page-load report's stand-down and server errors.
#include "main_window_fixture.h"

#include "shell/page_watchdog.h"

namespace {

using namespace std::chrono_literals;
using platform::PageLoadEvent;

struct Watchdog : MainWindowFixture {
    void SetUp() override {
        MainWindowFixture::SetUp();
        make_main();
    }
    void load(const std::string& url, PageLoadEvent event) { tavo::on_main_page_load(app, url, event); }
    std::vector<std::string> navigations() { return ops_log("navigate"); }
    static std::string status_for(const std::string& encoded_target, const std::string& reason) {
        return "navigate main tavo-page://local/status.html?env=production&target=" + encoded_target +
               "&reason=" + reason;
    }
};

TEST_F(Watchdog, LogsEveryLoadWithoutQueryOrFragment) {
    load("https://prod.tavo.test/visits/3?token=abc#notes", PageLoadEvent::started);
    load("tavo-page://local/status.html?env=production", PageLoadEvent::finished);
    load("about:blank", PageLoadEvent::finished);
    EXPECT_EQ(logged("page "), (std::vector<std::string>{"page started: https://prod.tavo.test/visits/3",
                                                         "page finished: tavo-page://local/status.html",
                                                         "page finished: about://blank"}));
}

TEST_F(Watchdog, AServicePageThatNeverReportsGoesToTheStatusPage) {
    struct Row {
        PageLoadEvent event;
        std::chrono::milliseconds delay;
    };
    for (const Row& row : {Row{PageLoadEvent::started, 45000ms}, Row{PageLoadEvent::finished, 6000ms}}) {
        auto before = navigations().size();
        load("https://prod.tavo.test/visits?x=1", row.event);
        advance(row.delay - 1ms);
        EXPECT_EQ(navigations().size(), before);
        advance(1ms);
        ASSERT_EQ(navigations().size(), before + 1);
        EXPECT_EQ(navigations().back(), status_for("https%3A%2F%2Fprod.tavo.test%2Fvisits%3Fx%3D1", "load"));
    }
    EXPECT_EQ(logged("tavo unreachable").front(), "tavo unreachable (load): prod.tavo.test");
}

TEST_F(Watchdog, OnlyTheNewestNavigationIsWatched) {
    load("https://prod.tavo.test/a", PageLoadEvent::started);
    advance(10s);
    load("https://prod.tavo.test/b", PageLoadEvent::started);
    advance(35s);  // the first watchdog wakes and stands down
    EXPECT_TRUE(navigations().empty());
    advance(10s);
    EXPECT_EQ(navigations(), (std::vector<std::string>{status_for("https%3A%2F%2Fprod.tavo.test%2Fb", "load")}));
    EXPECT_EQ(shared->main_navigation.load(), 2u);
}

TEST_F(Watchdog, AReportStandsTheWatchdogDown) {
    load("https://app.tavo.test/", PageLoadEvent::started);
    advance(2s);
    EXPECT_FALSE(tavo::report_main_page_load(app, 200));
    load("https://app.tavo.test/", PageLoadEvent::finished);
    advance(60s);
    EXPECT_TRUE(navigations().empty());
    EXPECT_EQ(shared->loaded_navigation.load(), 1u);
}

TEST_F(Watchdog, OnlyPagesOfTheWebApplicationAreWatched) {
    // Another service host (its probe is not allowed from the status page), another site, and
    // the local pages start no watchdog and count no navigation.
    for (const char* url : {"https://auth.tavo.test/login", "https://tavo.test/", "https://prod.tavo.test:8443/",
                            "https://evil.test/", "http://prod.tavo.test/", "tavo-page://local/status.html"}) {
        load(url, PageLoadEvent::started);
        load(url, PageLoadEvent::finished);
    }
    advance(60s);
    EXPECT_TRUE(navigations().empty());
    EXPECT_EQ(shared->main_navigation.load(), 0u);
}

TEST_F(Watchdog, AServerErrorSendsTheWindowToTheStatusPage) {
    fw.ops.navigate("main", "https://prod.tavo.test/visits?id=1");
    load("https://prod.tavo.test/visits?id=1", PageLoadEvent::started);
    EXPECT_TRUE(tavo::report_main_page_load(app, 503));
    EXPECT_EQ(navigations().back(), status_for("https%3A%2F%2Fprod.tavo.test%2Fvisits%3Fid%3D1", "server-503"));
    EXPECT_EQ(shared->loaded_navigation.load(), 1u);
    advance(60s);  // the watchdog of that navigation stood down
    EXPECT_EQ(ops_log("navigate main tavo-page").size(), 1u);
}

TEST_F(Watchdog, ReportsThatEndInTheRestOfTheReport) {
    struct Row {
        std::optional<std::uint16_t> status;
        bool ends;
    };
    for (const Row& row : {Row{std::nullopt, false}, Row{200, false}, Row{404, false}, Row{499, false},
                           Row{500, true}, Row{65535, true}}) {
        EXPECT_EQ(tavo::report_main_page_load(app, row.status), row.ends) << row.status.value_or(0);
    }
}

TEST_F(Watchdog, AServerErrorOutsideTheWebApplicationOrAnUnreadableAddressChangesNothing) {
    fw.ops.navigate("main", "https://auth.tavo.test/login");
    EXPECT_TRUE(tavo::report_main_page_load(app, 500));
    fw.ops.current_url_error = "the page is gone";
    EXPECT_TRUE(tavo::report_main_page_load(app, 502));
    EXPECT_EQ(ops_log("navigate main tavo-page").size(), 0u);
    EXPECT_TRUE(logged("tavo unreachable").empty());
}

}  // namespace
