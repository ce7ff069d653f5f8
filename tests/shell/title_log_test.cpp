#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/diag_log.h"
#include "shell/main_window_hooks.h"

TEST(TitleLog, AddressTitlesKeepOnlySchemeAndHost) {
    struct Case {
        const char* title;
        const char* logged;
    };
    const Case cases[] = {
        {"TAVO · Visits", "title: TAVO · Visits"},
        {"https://prod.tavo.test/desktop-signed-in#code=abc123&state=xyz", "title: https://prod.tavo.test"},
        {"tavo-page://local/status.html?target=https%3A%2F%2Fprod.tavo.test%2Fdesktop-signed-in%23code%3Dabc",
         "title: tavo-page://local"},
        {"", "title: "},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines;
        tavo::set_diag_log_observer([&](std::string_view line) { lines.emplace_back(line); });
        tavo::on_main_title_changed(c.title);
        tavo::set_diag_log_observer({});
        EXPECT_EQ(lines, std::vector<std::string>{c.logged}) << c.title;
    }
}
