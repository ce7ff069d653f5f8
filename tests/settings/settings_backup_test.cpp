/*
 * Checks the UTC stamp used in backup names, and that a backup is an exact copy of the settings
 * file under a name not yet taken. The copies are made with a fixed time, which makes their names
 * predictable, and a failed backup must leave nothing behind.
 */
#include "settings/settings_backup.h"

#include <gtest/gtest.h>

#include "settings_test_support.h"

namespace tavo {
namespace {

using namespace std::chrono;
using test::read_bytes;
using test::TempFolder;
using test::write_bytes;

TEST(SettingsBackupStamp, UtcDigitsPaddedAndClampedAt1970) {
    // The 999 ms are cut off, not rounded, so the seconds stay 09.
    EXPECT_EQ(settings_backup_stamp(sys_days{2024y / 3 / 5} + 7h + 8min + 9s + 999ms), "20240305-070809");
    EXPECT_EQ(settings_backup_stamp(sys_days{1999y / 12 / 31} + 23h + 59min + 59s), "19991231-235959");
    EXPECT_EQ(settings_backup_stamp(system_clock::time_point{}), "19700101-000000");
    EXPECT_EQ(settings_backup_stamp(sys_days{1969y / 7 / 20} + 20h), "19700101-000000");
}

TEST(BackupSettingsFile, CopiesBytesUnderAFreeDatedName) {
    TempFolder tmp;
    const auto file = tmp / "settings.json";
    // The length is given because the text holds a zero byte, where a plain conversion would stop.
    // The 15 bytes are the 14 written ones and the literal's closing zero.
    const std::string bytes = std::string("{\"broken\": \xFF\0 ", 15);
    write_bytes(file, bytes);
    const auto now = sys_days{2025y / 1 / 2} + 3h + 4min + 5s;

    // Two starts in the same second, then a name taken by a dangling link.
    auto first = backup_settings_file(file, now);
    auto second = backup_settings_file(file, now);
    // An existence check that follows links would take this name for free, and copying to it could
    // create the link's target. The next backup must therefore skip to -4 and leave "nowhere"
    // absent.
    std::filesystem::create_symlink(tmp / "nowhere", tmp / "settings.json.bad-20250102-030405-3");
    auto fourth = backup_settings_file(file, now);

    ASSERT_TRUE(first && second && fourth);
    EXPECT_EQ(first->filename(), "settings.json.bad-20250102-030405");
    EXPECT_EQ(second->filename(), "settings.json.bad-20250102-030405-2");
    EXPECT_EQ(fourth->filename(), "settings.json.bad-20250102-030405-4");
    EXPECT_EQ(first->parent_path(), tmp.path());
    for (const auto& copy : {*first, *second, *fourth}) EXPECT_EQ(read_bytes(copy), bytes);
    EXPECT_EQ(read_bytes(file), bytes);
    EXPECT_FALSE(std::filesystem::exists(tmp / "nowhere"));
}

TEST(BackupSettingsFile, NothingWhenTheCopyFails) {
    TempFolder tmp;
    EXPECT_EQ(backup_settings_file(tmp / "settings.json"), std::nullopt);  // no file
    std::filesystem::create_directory(tmp / "folder.json");
    EXPECT_EQ(backup_settings_file(tmp / "folder.json"), std::nullopt);  // not a file
    EXPECT_EQ(tmp.entries(), std::vector<std::string>{"folder.json"});
}

}  // namespace
}  // namespace tavo
