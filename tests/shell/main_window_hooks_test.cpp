// What the main window decides on its web view's requests: popups, downloads, permissions.
#include "main_window_fixture.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "shell/main_window_hooks.h"
#include "shell/status_line.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct Hooks : MainWindowFixture {
    platform::BrowserHooks hooks = tavo::main_window_hooks(app);

    // The system opener runs on a thread of its own.
    std::vector<std::string> opened_after(std::size_t count) {
        for (int i = 0; i < 2000 && fw.opened().size() < count; ++i) std::this_thread::sleep_for(1ms);
        return fw.opened();
    }
};

TEST_F(Hooks, SignInPopupsForServiceSubdomainsOthersToTheSystemBrowser) {
    struct Row {
        const char* url;
        const char* popup;  // nullptr: refused
        bool opened;        // handed to the system opener
    };
    const Row rows[] = {
        {"https://auth.tavo.test/login?state=1", "popup-0", false},
        {"https://id.auth.tavo.test/", "popup-1", false},
        {"https://tavo.test/help", nullptr, true},
        {"http://auth.tavo.test/login", nullptr, true},
        {"https://auth.tavo.test.evil.test/", nullptr, true},
        {"mailto:help@tavo.test", nullptr, true},
        {"whatsapp://send?text=hi", nullptr, true},
        {"ftp://auth.tavo.test/", nullptr, false},
        {"javascript:alert(1)", nullptr, false},
        {"not an address", nullptr, false},
        {"https://auth.tavo.test/again", "popup-2", false},
    };
    std::size_t opened = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        platform::NewWindowRequest request{row.url, platform::WindowGeometry{10, 20, 500, 600}};
        auto popup = hooks.new_window(request);
        if (row.popup) {
            ASSERT_TRUE(popup);
            EXPECT_EQ(popup->label, row.popup);
            EXPECT_EQ(popup->title, "Sign in");
            EXPECT_EQ(popup->geometry, request.geometry);
        } else {
            EXPECT_FALSE(popup);
        }
        if (row.opened) ++opened;
        EXPECT_EQ(opened_after(opened).size(), opened);
    }
    EXPECT_EQ(fw.opened(), (std::vector<std::string>{"https://tavo.test/help", "http://auth.tavo.test/login",
                                                     "https://auth.tavo.test.evil.test/", "mailto:help@tavo.test",
                                                     "whatsapp://send?text=hi"}));
}

TEST_F(Hooks, EachMainWindowCountsItsPopupsFromZeroAndAFailedPopupGoesToTheBrowser) {
    platform::NewWindowRequest request{"https://auth.tavo.test/login", std::nullopt};
    EXPECT_EQ(hooks.new_window(request)->label, "popup-0");
    auto next_window = tavo::main_window_hooks(app);
    EXPECT_EQ(next_window.new_window(request)->label, "popup-0");
    EXPECT_EQ(hooks.new_window(request)->label, "popup-1");
    hooks.popup_failed(request, "a window with label `popup-1` already exists");
    EXPECT_EQ(opened_after(1), (std::vector<std::string>{"https://auth.tavo.test/login"}));
}

TEST_F(Hooks, DownloadsAreNumberedInTheDownloadsFolderAndReported) {
    fs::path folder = fs::temp_directory_path() / ("tavo-dl-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "a.pdf") << "x";
    std::ofstream(folder / "a (1).pdf") << "x";
    fw.ops.downloads = folder;

    auto first = hooks.download_requested("a.pdf");
    auto second = hooks.download_requested("a.pdf");  // while the first still runs
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, folder / "a (2).pdf");
    EXPECT_EQ(*second, folder / "a (3).pdf");
    EXPECT_EQ(*hooks.download_requested(""), folder / "tavo-download");

    hooks.download_finished(*first, true);
    EXPECT_EQ(shared->status.get(), "Saved to Downloads");
    hooks.download_finished(*second, false);
    EXPECT_EQ(shared->status.get(), "Download failed");
    advance(tavo::status_clear_delay);
    EXPECT_EQ(shared->status.get(), "");
    // A failed download's name is free again.
    EXPECT_EQ(*hooks.download_requested("a.pdf"), folder / "a (2).pdf");
    fs::remove_all(folder);
}

TEST_F(Hooks, WithoutADownloadsFolderTheFolderIsOurOwn) {
    fs::path home = fs::temp_directory_path() / ("tavo-dl-home-" + std::to_string(::getpid()));
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    auto saved = hooks.download_requested("x.tar.gz");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->parent_path().filename(), "downloads");
    EXPECT_TRUE(saved->string().starts_with(home.string()));
    struct stat st {};
    ASSERT_EQ(::stat(saved->parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // No folder at all: the download is refused and the status says so.
    ::setenv("XDG_DATA_HOME", "/proc/tavo-cannot-exist", 1);
    EXPECT_FALSE(hooks.download_requested("x.pdf"));
    EXPECT_EQ(shared->status.get(), "Download failed");
    fs::remove_all(home);
}

TEST_F(Hooks, TheMicrophoneOnlyForTheWebApplicationsOrigins) {
    using platform::PermissionAnswer;
    using platform::PermissionKind;
    struct Row {
        const char* origin;
        PermissionKind kind;
        PermissionAnswer answer;
    };
    const Row rows[] = {
        {"https://prod.tavo.test", PermissionKind::microphone, PermissionAnswer::allow},
        {"https://app.tavo.test", PermissionKind::microphone, PermissionAnswer::allow},
        {"https://prod.tavo.test:8443", PermissionKind::microphone, PermissionAnswer::deny},
        {"http://prod.tavo.test", PermissionKind::microphone, PermissionAnswer::deny},
        {"https://auth.tavo.test", PermissionKind::microphone, PermissionAnswer::deny},
        {"https://tavo.test", PermissionKind::microphone, PermissionAnswer::deny},
        {"https://prod.tavo.test.evil.test", PermissionKind::microphone, PermissionAnswer::deny},
        {"tavo-page://local", PermissionKind::microphone, PermissionAnswer::deny},
        {"https://prod.tavo.test", PermissionKind::camera, PermissionAnswer::deny},
        {"https://prod.tavo.test", PermissionKind::microphone_and_camera, PermissionAnswer::deny},
        {"https://prod.tavo.test", PermissionKind::other, PermissionAnswer::deny},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(tavo::on_permission_requested({row.origin, row.kind}), row.answer) << row.origin;
    }
}

TEST_F(Hooks, TitleChangesAreLogged) {
    hooks.title_changed("Visit with A. Patient");
    EXPECT_EQ(logged("title"), (std::vector<std::string>{"title: Visit with A. Patient"}));
}

}  // namespace
