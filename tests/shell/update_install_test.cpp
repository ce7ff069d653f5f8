/*
 * Tests the on-disk side of an update in a temporary folder: a versions folder with one subfolder
 * per version, and `current` and `previous` links that select among them. Installing writes a new
 * version folder, point_link moves a link to it, and pruning removes what is no longer needed. The
 * restart tests join these steps through switch_and_restart, with starting, waiting and ending a
 * process replaced by functions that record their calls. Installing has to come before switching,
 * because a link may only point to a version that exists.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "minisign_fixture.h"
#include "shell/update.h"
#include "shell/update_install.h"

namespace {

namespace fs = std::filesystem;
using testing_minisign::read_file;
using testing_minisign::write_file;

std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// A per-user install of 0.2.53 as scripts/install lays it out.
struct Install : ::testing::Test {
    fs::path root;
    tavo::InstallLayout layout;

    void SetUp() override {
        // The install root lies one level inside the temporary folder, which is why TearDown
        // removes the parent.
        root = testing_minisign::temp_folder("tavo-update-install") / "app.tavo.desktop";
        fs::create_directories(root / "versions" / "0.2.53");
        write_file(root / "versions/0.2.53/tavo-desktop", "old program");
        // The target is relative, so it is resolved from the folder that holds the link, not from
        // the working directory.
        fs::create_directory_symlink("versions/0.2.53", root / "current");
        // The program path runs through the `current` link, so the layout must be recognised with
        // the link in the way. A fatal failure here keeps the test body from running with an empty
        // layout.
        auto found = tavo::installed_layout(root / "current/tavo-desktop", root);
        ASSERT_TRUE(found.has_value()) << found.error();
        layout = *found;
    }
    void TearDown() override { fs::remove_all(root.parent_path()); }

    std::string current() { return tavo::linked_version(layout.current()).value_or("none"); }
    // Directory iteration has no fixed order, hence the sort. Names are not filtered, so a
    // leftover partial folder shows up in the comparison.
    std::vector<std::string> versions() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(layout.versions())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(Install, WritesTheNewVersionBesideTheOldOneWithoutSwitching) {
    ASSERT_TRUE(tavo::install_version(layout, "0.2.54", bytes_of("new program")));
    EXPECT_EQ(read_file(layout.program("0.2.54")), "new program");
    EXPECT_EQ(current(), "0.2.53");
    EXPECT_EQ(versions(), (std::vector<std::string>{"0.2.53", "0.2.54"}));  // no partial folder left
    struct stat st {};
    ASSERT_EQ(::stat(layout.program("0.2.54").c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions: the owner may read, write and
    // execute, and others have no access.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((layout.versions() / "0.2.54").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// An earlier attempt may have stopped halfway, so an existing folder of a version that is not
// current must be replaced and not taken as finished.
TEST_F(Install, ReplacesALeftOverOfTheSameVersion) {
    fs::create_directories(layout.versions() / "0.2.54");
    write_file(layout.program("0.2.54"), "half-written earlier attempt");
    ASSERT_TRUE(tavo::install_version(layout, "0.2.54", bytes_of("new program")));
    EXPECT_EQ(read_file(layout.program("0.2.54")), "new program");
}

// The version text becomes a folder name, so texts such as "../../evil" would lead out of the
// versions folder. Both functions that take such a text must refuse it. A valid version is refused
// as well when it is the current one, and its program stays unchanged.
TEST_F(Install, RefusesVersionTextsThatAreNotVersions) {
    for (const char* bad : {"../../evil", "0.2.54/..", "..", "", "current"}) {
        EXPECT_FALSE(tavo::install_version(layout, bad, bytes_of("x"))) << bad;
        EXPECT_FALSE(tavo::point_link(layout, layout.current(), bad)) << bad;
    }
    EXPECT_FALSE(tavo::install_version(layout, "0.2.53", bytes_of("x")));  // the current one
    EXPECT_EQ(read_file(layout.program("0.2.53")), "old program");
    EXPECT_EQ(versions(), (std::vector<std::string>{"0.2.53"}));
}

TEST_F(Install, SwitchesCurrentAndRefusesAMissingVersion) {
    // The version is not installed yet, so the switch fails and the link keeps its old target
    // instead of dangling.
    EXPECT_FALSE(tavo::point_link(layout, layout.current(), "0.2.54"));
    EXPECT_EQ(current(), "0.2.53");
    ASSERT_TRUE(tavo::install_version(layout, "0.2.54", bytes_of("new program")));
    ASSERT_TRUE(tavo::point_link(layout, layout.current(), "0.2.54"));
    EXPECT_EQ(current(), "0.2.54");
    EXPECT_EQ(read_file(layout.current_program()), "new program");
}

// Starts with five versions and a partial folder. 0.2.54 stays as current, 0.2.53 as previous and
// 0.2.51 as the running one passed in; 0.2.50, 0.2.52 and the partial folder go.
TEST_F(Install, PruneKeepsCurrentPreviousAndTheRunningOne) {
    for (const char* v : {"0.2.50", "0.2.51", "0.2.52", "0.2.54"}) ASSERT_TRUE(tavo::install_version(layout, v, bytes_of(v)));
    fs::create_directories(layout.versions() / ".partial-abc123");
    ASSERT_TRUE(tavo::point_link(layout, layout.current(), "0.2.54"));
    ASSERT_TRUE(tavo::point_link(layout, layout.previous(), "0.2.53"));
    tavo::prune_versions(layout, "0.2.51");
    EXPECT_EQ(versions(), (std::vector<std::string>{"0.2.51", "0.2.53", "0.2.54"}));
}

TEST(InstallLayout, AProgramOutsideThePerUserInstallIsNotInstalled) {
    fs::path base = testing_minisign::temp_folder("tavo-update-layout");
    fs::path root = base / "app.tavo.desktop";
    fs::create_directories(root / "versions/0.2.53");
    write_file(root / "versions/0.2.53/tavo-desktop", "p");
    fs::create_directories(base / "build");
    write_file(base / "build/tavo-desktop", "p");
    // Without `current` even a program inside versions/ is no install.
    EXPECT_FALSE(tavo::installed_layout(root / "versions/0.2.53/tavo-desktop", root));
    fs::create_directory_symlink("versions/0.2.53", root / "current");
    // Here the program is named by its real path, not through the link, and still counts as
    // installed.
    EXPECT_TRUE(tavo::installed_layout(root / "versions/0.2.53/tavo-desktop", root));
    // The install under root is complete by now, so this refusal comes from the program's own
    // location.
    auto build_tree = tavo::installed_layout(base / "build/tavo-desktop", root);
    ASSERT_FALSE(build_tree);
    EXPECT_NE(build_tree.error().find("does not run from a per-user install"), std::string::npos);
    fs::remove_all(base);
}

// The restart with what it reaches outside played by the test.
struct Restart : Install {
    std::vector<std::string> started;  // what `current` named at each start
    std::vector<int> ended;
    bool answers = true;

    tavo::RestartSteps steps() {
        // Reads the program's content at the moment of the start, which shows which version the
        // path led to then. The entry is added before the number is formed, so the first start
        // returns 101 and the second 102.
        return {[this](const fs::path& program) -> std::expected<int, std::string> {
                    started.push_back(read_file(program));
                    return 100 + static_cast<int>(started.size());
                },
                [this](std::chrono::milliseconds) { return answers; }, [this](int pid) { ended.push_back(pid); }};
    }
};

TEST_F(Restart, AnsweringNewVersionStaysCurrentAndTheOldOneIsKept) {
    ASSERT_TRUE(tavo::install_version(layout, "0.2.54", bytes_of("new program")));
    ASSERT_TRUE(tavo::switch_and_restart(layout, "0.2.54", "0.2.53", steps()));
    EXPECT_EQ(started, (std::vector<std::string>{"new program"}));
    EXPECT_TRUE(ended.empty());
    EXPECT_EQ(current(), "0.2.54");
    EXPECT_EQ(tavo::linked_version(layout.previous()).value_or(""), "0.2.53");
}

// The new version is started as 101, gives no answer and is ended; then the link goes back and the
// old program is started. The error is still returned although the old version runs again, so the
// caller learns that the update failed.
TEST_F(Restart, SilentNewVersionIsEndedAndTheOldOneRestarted) {
    answers = false;
    ASSERT_TRUE(tavo::install_version(layout, "0.2.54", bytes_of("new program")));
    auto restarted = tavo::switch_and_restart(layout, "0.2.54", "0.2.53", steps());
    ASSERT_FALSE(restarted);
    EXPECT_NE(restarted.error().find("did not answer"), std::string::npos) << restarted.error();
    EXPECT_EQ(started, (std::vector<std::string>{"new program", "old program"}));
    EXPECT_EQ(ended, (std::vector<int>{101}));
    EXPECT_EQ(current(), "0.2.53");
}

}  // namespace
