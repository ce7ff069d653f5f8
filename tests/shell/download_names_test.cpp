// Download names: the file name of a suggestion, numbering past names on disk and names held
// by running downloads, and the private fallback folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "shell/download_names.h"

namespace {

namespace fs = std::filesystem;

// The tests list the files "on disk" in a set, and the exists callback answers from it, so no real
// downloads are needed.
struct Names : ::testing::Test {
    fs::path folder = fs::temp_directory_path() / ("tavo-downloads-" + std::to_string(::getpid()));
    tavo::DownloadNames names;
    std::set<fs::path> on_disk;
    tavo::DownloadNames::Exists exists = [this](const fs::path& p) { return on_disk.contains(p); };

    // The name stays held after this returns; only a release with the full path, folder included,
    // gives it back.
    std::string reserve(const std::string& suggested) { return names.reserve(folder, suggested, exists).filename(); }
    void TearDown() override { fs::remove_all(folder); }
};

// The number goes before the last extension only, so "x.tar.gz" becomes "x.tar (1).gz". A leading
// dot starts no extension, so ".bashrc" gets its number at the end.
TEST_F(Names, NumberedPastNamesOnDisk) {
    struct Row {
        std::vector<std::string> taken;
        std::string suggested;
        std::string saved;
    };
    const std::vector<Row> rows{
        {{"a.pdf", "a (1).pdf"}, "a.pdf", "a (2).pdf"},
        {{"x.tar.gz"}, "x.tar.gz", "x.tar (1).gz"},
        {{"README"}, "README", "README (1)"},
        {{".bashrc"}, ".bashrc", ".bashrc (1)"},
        {{}, "report.pdf", "report.pdf"},
        {{"a (1).pdf"}, "a.pdf", "a.pdf"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.suggested);
        on_disk.clear();
        for (const auto& name : row.taken) on_disk.insert(folder / name);
        fs::path saved = names.reserve(folder, row.suggested, exists);
        EXPECT_EQ(saved, folder / row.saved);
        names.release(saved);
    }
}

// A suggestion with no usable last part, or with a control character in it, is replaced as a whole
// by the fixed name instead of being repaired.
TEST_F(Names, OnlyTheFileNameOfTheSuggestionIsUsed) {
    const std::vector<std::pair<std::string, std::string>> rows{
        {"../../.ssh/authorized_keys", "authorized_keys"},
        {"/etc/passwd", "passwd"},
        {"dir/", "tavo-download"},
        {"..", "tavo-download"},
        {".", "tavo-download"},
        {"", "tavo-download"},
        {"bad\nname.txt", "tavo-download"},
        {"Lab results (final).pdf", "Lab results (final).pdf"},
    };
    for (const auto& [suggested, saved] : rows) {
        SCOPED_TRACE(suggested);
        fs::path path = names.reserve(folder, suggested, exists);
        EXPECT_EQ(path, folder / saved);
        // Five rows end up as "tavo-download"; without the release the second of them would be
        // numbered.
        names.release(path);
    }
}

TEST_F(Names, ARunningDownloadHoldsItsNameUntilItEnds) {
    EXPECT_EQ(reserve("scan.png"), "scan.png");
    EXPECT_EQ(reserve("scan.png"), "scan (1).png");
    EXPECT_EQ(reserve("scan.png"), "scan (2).png");
    names.release(folder / "scan.png");
    // Released with no file on disk, the plain name is free again at once, ahead of any higher
    // number.
    EXPECT_EQ(reserve("scan.png"), "scan.png");
    // A finished download's file is on disk: its name stays taken through the disk check.
    on_disk.insert(folder / "scan (1).png");
    names.release(folder / "scan (1).png");
    // "scan.png" and "scan (2).png" are held and "scan (1).png" is on disk, so 3 is the first free
    // number.
    EXPECT_EQ(reserve("scan.png"), "scan (3).png");
}

TEST(PrivateDownloadFolder, UnderTheDataFolderAndOnlyTheUsers) {
    fs::path home = fs::temp_directory_path() / ("tavo-data-" + std::to_string(::getpid()));
    fs::remove_all(home);
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    auto folder = tavo::private_download_folder("app.tavo.test");
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(*folder, home / "app.tavo.test" / "downloads");
    struct stat st {};
    ASSERT_EQ(::stat(folder->c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A folder that was left open to others is closed again; a link in its place is refused.
    ::chmod(folder->c_str(), 0755);
    ASSERT_TRUE(tavo::private_download_folder("app.tavo.test"));
    ASSERT_EQ(::stat(folder->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    fs::remove(*folder);
    // The link leads to a real directory, so a check that follows links would accept it. The
    // remove before it is needed because a link cannot be created over an existing path.
    fs::create_symlink(fs::temp_directory_path(), *folder);
    EXPECT_FALSE(tavo::private_download_folder("app.tavo.test"));
    // remove_all deletes the link itself and does not descend into the temporary folder behind it.
    fs::remove_all(home);
}

}  // namespace
