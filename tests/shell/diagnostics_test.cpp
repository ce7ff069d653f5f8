/*
 * Checks the text a user can paste into a support message: a header line, then the last 200 log
 * lines, taken from the current log and topped up from its ".1" neighbour. The first tests call
 * diagnostics_text on files they write themselves. The Commands tests run the copy and open-folder
 * commands against fakes, then read the outcome from the app's status, the fake clipboard, the
 * list of opened folders and the log lines caught by an observer. That observer is set for the
 * whole process, so the fixture puts it in place before each test and clears it afterwards.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fakes/fake_desktop.h"
#include "fakes/fake_framework.h"
#include "platform/delays.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"
#include "shell/diagnostics.h"
#include "shell/version.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// Works only while a test is running, because the folder is named after the current test; the
// process id keeps parallel runs apart. The name of a parameterised test holds a slash, so its
// root is nested and create_directories has to make the parent too.
fs::path temp_root() {
    auto root = fs::temp_directory_path() / ("tavo-diagnostics-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
    return root;
}

std::string header(std::string_view environment) {
    return std::string("TAVO Desktop ") + tavo::app_version() + " diagnostics (" + std::string(environment) +
           ", linux x86_64)";
}

// A count of 0 still creates the file, so an empty log and a missing one are separate cases.
// Binary mode writes the line ending exactly as given.
void write_lines(const fs::path& path, const std::string& prefix, int count, const char* ending = "\n") {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < count; ++i) out << prefix << i << ending;
}

// The range is half open: from 50 to 100 gives 50 lines, ending with 99.
std::string numbered(const std::string& prefix, int from, int to) {
    std::string out;
    for (int i = from; i < to; ++i) out += prefix + std::to_string(i) + "\n";
    return out;
}

struct TextCase {
    const char* name;
    std::optional<int> older;  // lines in "tavo-desktop.log.1"; none: no such file
    int current;
    // What follows the header's own line break; with no log lines at all it is still one empty
    // line.
    std::string expected_body;
};

class DiagnosticsText : public ::testing::TestWithParam<TextCase> {};

TEST_P(DiagnosticsText, LastLinesAcrossBothFiles) {
    const auto& c = GetParam();
    auto root = temp_root();
    auto log = root / "tavo-desktop.log";
    write_lines(log, "new ", c.current);
    if (c.older) write_lines(root / "tavo-desktop.log.1", "old ", *c.older);
    EXPECT_EQ(tavo::diagnostics_text(log, "production"), header("production") + "\n" + c.expected_body);
    fs::remove_all(root);
}

// The older file only supplies what the current one lacks of 200 lines, and its lines come first.
// With 150 current lines the last 50 old ones are added; with 199 there is room for one, so of
// five old lines only "old 4" appears. A current file of 350 lines loses its first 150.
INSTANTIATE_TEST_SUITE_P(
    Table, DiagnosticsText,
    ::testing::Values(
        TextCase{"older_file_fills_up", 100, 150, numbered("old ", 50, 100) + numbered("new ", 0, 150)},
        TextCase{"no_older_file", std::nullopt, 10, numbered("new ", 0, 10)},
        TextCase{"both_empty", 0, 0, "\n"},
        TextCase{"current_file_alone_is_enough", 500, 200, numbered("new ", 0, 200)},
        TextCase{"current_file_longer", std::nullopt, 350, numbered("new ", 150, 350)},
        TextCase{"one_short", 5, 199, numbered("old ", 4, 5) + numbered("new ", 0, 199)},
        TextCase{"only_the_older_file", 20, 0, numbered("old ", 0, 20)}),
    [](const auto& info) { return std::string(info.param.name); });

// The byte 0xFF can never occur in UTF-8, so it comes out as the replacement character, while each
// CR LF becomes a plain line feed.
TEST(DiagnosticsTextFiles, CarriageReturnsAndBadBytes) {
    auto root = temp_root();
    auto log = root / "tavo-desktop.log";
    std::ofstream(log, std::ios::binary) << "a\r\nb \xff\r\n";
    EXPECT_EQ(tavo::diagnostics_text(log, "staging"), header("staging") + "\na\nb \uFFFD\n");
    fs::remove_all(root);
}

// Member order matters: fw takes root, and app holds pointers to fw and desk, so these must be
// built before app and outlive it.
struct Commands : ::testing::Test {
    fs::path root = temp_root();
    fakes::FakeFramework fw{root};
    fakes::FakeDesktop desk;
    tavo::App app{&fw, &desk};
    tavo::AppState* shared = nullptr;
    std::mutex lines_mutex;
    std::vector<std::string> lines;

    void SetUp() override {
        // Set before any command runs, so that delayed work waits for advance_delays instead of
        // real time.
        platform::use_manual_delay_clock();
        tavo::Settings settings;
        settings.environment = tavo::Environment::Staging;
        fw.states().manage(std::make_unique<tavo::AppState>(root / "settings.json", settings));
        // Borrowed: the state handed to manage above belongs to the framework's store.
        shared = &tavo::state<tavo::AppState>(app);
        tavo::set_diag_log_observer([this](std::string_view line) {
            // Lines may be logged from a worker thread while the test reads them, hence the lock
            // here and in logged().
            std::lock_guard lock(lines_mutex);
            lines.emplace_back(line);
        });
    }
    void TearDown() override {
        platform::stop_delays();
        // The observer captures this fixture, so it must be gone before lines and its mutex are
        // destroyed.
        tavo::set_diag_log_observer({});
        fs::remove_all(root);
    }
    std::string status() { return shared->status.get(); }
    bool logged(const std::string& line) {
        std::lock_guard lock(lines_mutex);
        return std::ranges::find(lines, line) != lines.end();
    }
    std::optional<std::string> clipboard_text() { return desk.clip.item("text/plain"); }
};

TEST_F(Commands, CopyBeforeTheLogIsOpen) {
    tavo::copy_diagnostics(app);
    EXPECT_EQ(status(), "No diagnostics yet");
    EXPECT_TRUE(desk.clip.writes().empty());
}

TEST_F(Commands, CopyPutsHeaderAndLinesOnTheClipboard) {
    tavo::open_diag_log(root / "logs");
    tavo::diag_log("startup: one");
    tavo::diag_log("emr: patient 12345678");
    tavo::copy_diagnostics(app);
    auto text = clipboard_text();
    ASSERT_TRUE(text);
    auto copied = tavo::log_lines(*text);
    ASSERT_EQ(copied.size(), 3u);
    EXPECT_EQ(copied[0], header("staging"));
    EXPECT_TRUE(copied[1].ends_with("Z startup: one")) << copied[1];
    EXPECT_TRUE(copied[2].ends_with("Z emr: patient #")) << copied[2];  // the file copy, redacted
    EXPECT_TRUE(text->ends_with("\n"));
    // Clipboard managers that follow the KDE convention leave an entry with this hint out of their
    // history.
    EXPECT_EQ(desk.clip.item("x-kde-passwordManagerHint"), "secret");
    EXPECT_TRUE(logged("diagnostics copied"));
    EXPECT_EQ(status(), "Diagnostics copied · paste them into your message to TAVO");
    // The status is cleared after a delay through posted work, so the callback has to run the
    // posted queue while the manual clock moves.
    platform::advance_delays(4000ms, [this] { fw.run_posted(); });
    EXPECT_EQ(status(), "");
}

TEST_F(Commands, CopyThatTheClipboardRefuses) {
    tavo::open_diag_log(root / "logs");
    desk.clip.write_error = "held by another party";
    tavo::copy_diagnostics(app);
    EXPECT_EQ(status(), "Could not copy diagnostics · use Open log folder");
    EXPECT_FALSE(logged("diagnostics copied"));
}

TEST_F(Commands, FolderBeforeTheLogIsOpen) {
    tavo::open_log_folder(app);
    EXPECT_EQ(status(), "No log folder yet");
    EXPECT_TRUE(fw.opened().empty());
}

// The opener runs on a worker; the test waits for its answer (a generous deadline, no timing claim).
template <class F>
bool eventually(F done) {
    for (auto until = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < until;) {
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
    }
    // One last look, for an answer that arrived during the final sleep.
    return done();
}

TEST_F(Commands, FolderIsHandedToTheSystemOpener) {
    tavo::open_diag_log(root / "logs");
    tavo::open_log_folder(app);
    ASSERT_TRUE(eventually([&] { return !fw.opened().empty(); }));
    EXPECT_EQ(fw.opened(), std::vector<std::string>{(root / "logs").string()});
    EXPECT_EQ(status(), "");
}

TEST_F(Commands, FolderThatCannotBeOpened) {
    tavo::open_diag_log(root / "logs");
    // Set before the command, since the opener reports its failure from the worker; for the same
    // reason the status is polled below.
    fw.opener_error = "xdg-open ended with status 4";
    tavo::open_log_folder(app);
    ASSERT_TRUE(eventually([&] { return status() == "Could not open the log folder"; }));
}

}  // namespace
