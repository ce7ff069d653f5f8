/*
 * Checks that write_settings puts a complete, private file in place by way of a temporary file and
 * a rename, and reports failures as text. Each test sets up a folder, writes, and then looks at
 * the bytes, the modes or the names left behind. The failure cases put a folder or a plain file in
 * the way, which blocks the write even for a user whom permission bits would not stop.
 */
#include "settings/settings_file.h"

#include <sys/stat.h>

#include <thread>

#include <gtest/gtest.h>

#include "settings/settings_json.h"
#include "settings_test_support.h"

namespace tavo {
namespace {

using test::read_bytes;
using test::TempFolder;
using test::write_bytes;

mode_t mode_of(const std::filesystem::path& p) {
    struct stat st{};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    // Drops the file type bits and keeps the permission bits, including set-user-ID, set-group-ID
    // and sticky.
    return st.st_mode & 07777;
}

Settings with_ttl(std::uint64_t ttl) {
    Settings s = default_settings();
    s.noteTtlMinutes = ttl;
    return s;
}

TEST(WriteSettings, CreatesPrivateFoldersAndFile) {
    TempFolder tmp;
    ::chmod(tmp.path().c_str(), 0755);
    const auto file = tmp / "a/b/settings.json";
    ASSERT_TRUE(write_settings(default_settings(), file).has_value());
    EXPECT_EQ(read_bytes(file), settings_json_text(default_settings()));
    EXPECT_EQ(mode_of(tmp / "a"), 0700u);
    EXPECT_EQ(mode_of(tmp / "a/b"), 0700u);
    EXPECT_EQ(mode_of(file), 0600u);
    EXPECT_EQ(mode_of(tmp.path()), 0755u);  // folders that existed are left alone
    EXPECT_EQ(tmp.entries(), std::vector<std::string>{"a"});
}

TEST(WriteSettings, ReplacesTheFileAndALeftoverTemporaryFile) {
    TempFolder tmp;
    const auto file = tmp / "settings.json";
    write_bytes(file, "old");
    write_bytes(tmp / "settings.json.tmp", "stale temporary file of an earlier run");
    ::chmod((tmp / "settings.json.tmp").c_str(), 0644);
    ASSERT_TRUE(write_settings(with_ttl(7), file).has_value());
    EXPECT_EQ(read_settings_text(read_bytes(file))->noteTtlMinutes, 7u);
    // A rename keeps the mode of the file it moves, so 0600 shows that the leftover's 0644 was not
    // carried over.
    EXPECT_EQ(mode_of(file), 0600u);
    EXPECT_EQ(tmp.entries(), std::vector<std::string>{"settings.json"});
}

TEST(WriteSettings, FailedRenameLeavesNoTemporaryFile) {
    TempFolder tmp;
    // A non-empty folder under the file's name: the rename over it fails.
    const auto file = tmp / "settings.json";
    std::filesystem::create_directory(file);
    write_bytes(file / "keep", "x");
    auto r = write_settings(default_settings(), file);
    ASSERT_FALSE(r.has_value());
    EXPECT_FALSE(r.error().empty());
    EXPECT_EQ(read_bytes(file / "keep"), "x");
    // The temporary file was complete when the rename failed, and it must still be removed.
    EXPECT_EQ(tmp.entries(), std::vector<std::string>{"settings.json"});
}

TEST(WriteSettings, FailedWriteLeavesTheOldFileUnchanged) {
    TempFolder tmp;
    const auto file = tmp / "settings.json";
    const std::string old = settings_json_text(with_ttl(3));
    write_bytes(file, old);
    std::filesystem::create_directory(tmp / "settings.json.tmp");  // the temporary file cannot be created
    auto r = write_settings(with_ttl(9), file);
    ASSERT_FALSE(r.has_value());
    // Opening a folder for writing fails with EISDIR, and the system's own wording is expected,
    // which depends on the C library and the locale.
    EXPECT_EQ(r.error(), "Is a directory");
    EXPECT_EQ(read_bytes(file), old);
}

TEST(WriteSettings, FolderThatCannotBeCreatedIsAnError) {
    TempFolder tmp;
    write_bytes(tmp / "plain", "a file, not a folder");
    auto r = write_settings(default_settings(), tmp / "plain/sub/settings.json");
    ASSERT_FALSE(r.has_value());
    // A plain file stands where the path needs a folder, which gives ENOTDIR.
    EXPECT_EQ(r.error(), "Not a directory");
}

TEST(WriteSettings, ConcurrentWritersLeaveOneWholeFile) {
    TempFolder tmp;
    const auto file = tmp / "settings.json";
    const Settings a = with_ttl(11);
    Settings b = with_ttl(22);
    // With texts of very different length, a short write over a long one would leave a tail, and
    // the file would fail to parse or equal neither record.
    b.dictation.hudPositions.assign(200, HudPosition{"a long monitor name@1920,0", 12, 34});  // a longer text
    // Both threads count here, so it must be atomic.
    std::atomic<int> failures{0};
    auto writer = [&](const Settings& s) {
        for (int i = 0; i < 200; ++i)
            if (!write_settings(s, file)) ++failures;
    };
    // std::thread copies its arguments unless they are wrapped by cref. The records outlive both
    // threads because of the joins below.
    std::thread ta(writer, std::cref(a)), tb(writer, std::cref(b));
    ta.join();
    tb.join();
    // No write may fail either: if one writer's rename took away a temporary file that the other
    // was still using, the other's rename would fail.
    EXPECT_EQ(failures.load(), 0);
    auto back = read_settings_text(read_bytes(file));
    ASSERT_TRUE(back.has_value()) << back.error();
    // Either writer may finish last, so both records are accepted, but not a mixture.
    EXPECT_TRUE(*back == a || *back == b);
    EXPECT_EQ(tmp.entries(), std::vector<std::string>{"settings.json"});
}

}  // namespace
}  // namespace tavo
