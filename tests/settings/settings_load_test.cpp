/*
 * Checks what loading settings returns, logs and leaves on disk for good, damaged, old and
 * unreadable files. Two tables drive the bulk of it: one writes real bytes to a temporary folder,
 * the other injects read results to exercise the retries. Each test builds a TestIo, starts a
 * LogCapture, calls load_settings and then compares the record, the log lines, any kept copy and
 * the file itself. The single tests at the end cover copies that cannot be made, migration and the
 * default file access.
 */
#include "settings/settings_load.h"

#include <cerrno>
#include <deque>

#include <gtest/gtest.h>

#include "settings/settings_file.h"
#include "settings/settings_json.h"
#include "settings_test_support.h"
#include "shell/diag_log.h"

namespace tavo {
namespace {

using namespace std::string_literals;
using test::read_bytes;
using test::TempFolder;
using test::utf16_bytes;
using test::write_bytes;

// Lines that reach the diagnostic log while it lives.
class LogCapture {
public:
    // The observer holds a pointer to this object, so a capture must stay where it was built. Each
    // view is copied into a string, so the lines can be read after the logging call has returned.
    LogCapture() {
        set_diag_log_observer([this](std::string_view line) { lines.emplace_back(line); });
    }
    // Without this the log would call into a destroyed object. It installs an empty observer
    // whichever capture is active, so two captures must not overlap.
    ~LogCapture() { set_diag_log_observer({}); }
    std::vector<std::string> lines;
};

// The real file system, with the waits between reads only recorded.
struct TestIo {
    // Members that a test does not replace still act on real files, which is why the tests can
    // inspect the folder afterwards.
    SettingsLoadIo io = system_settings_load_io();
    std::vector<std::chrono::milliseconds> waits;
    int writes = 0;
    // Both functions capture `this`, so a TestIo must not be copied or moved after construction.
    TestIo() {
        io.wait = [this](std::chrono::milliseconds d) { waits.push_back(d); };
        // Counts the call and then does the real write, so a test can check both that a write took
        // place and what it left in the file.
        io.write = [this](const Settings& s, const std::filesystem::path& f) {
            ++writes;
            return write_settings(s, f);
        };
    }
};

// Matches by prefix alone, since the rest of a copy's name is not known beforehand. Tests take the
// name found here and put it into the expected log lines.
std::vector<std::string> copies_in(const TempFolder& tmp) {
    std::vector<std::string> out;
    for (const auto& name : tmp.entries())
        if (name.starts_with("settings.json.bad-")) out.push_back(name);
    return out;
}

// "{copy}" in an expected line stands for the copy's file name.
std::vector<std::string> with_copy_name(std::vector<std::string> lines, const std::string& copy) {
    // Replaces the first marker in each line; 6 is the length of "{copy}". Lines without the
    // marker stay as they are, so rows that expect no copy can pass an empty name.
    for (auto& line : lines)
        if (auto pos = line.find("{copy}"); pos != std::string::npos) line.replace(pos, 6, copy);
    return lines;
}

// A file with something of every kind to check against.
const std::string valid_text =
    R"({"version": 1, "environment": "staging", "noteTtlMinutes": 45,
        "dictation": {"mode": "toggle", "lastTemplateId": "modèle-語"}})";

// Each value after the version differs from its default, so a load that quietly fell back to the
// defaults cannot pass.
void is_valid_text(const Settings& s) {
    EXPECT_EQ(s.version, 1u);
    EXPECT_EQ(s.environment, Environment::Staging);
    EXPECT_EQ(s.noteTtlMinutes, 45u);
    EXPECT_EQ(s.dictation.mode, DictationMode::Toggle);
    // The id has letters of two and three bytes in UTF-8, which shows that the conversion from
    // UTF-16 kept them whole.
    EXPECT_EQ(s.dictation.lastTemplateId, "modèle-語");
}

// Compares the entire record, version 1 included, so even a load without a file must not give
// version 0.
void is_defaults(const Settings& s) { EXPECT_EQ(s, default_settings()); }

// These strings are copied into the table while it is built. Initialisation within a source file
// runs from top to bottom, so they must stay above it.
const std::string not_json = "settings: the file is not valid JSON; defaults for this run; the file was kept as {copy}";
const std::string fixed = "settings: read the file after fixing its JSON syntax; the file was kept as {copy}";

// A row that gives only a name, bytes and lines expects the defaults, no copy and an untouched
// file.
struct LoadCase {
    const char* name;
    std::optional<std::string> bytes;  // nothing: no file
    std::vector<std::string> lines;
    // True means exactly one copy, with the same bytes as the file had before the load.
    bool copy = false;
    bool rewritten = false;  // migrated and written back
    std::function<void(const Settings&)> check = is_defaults;
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

const std::vector<LoadCase> load_cases = {
    {"NoFile", std::nullopt, {}},
    {"NoBytes", "", {"settings: the file was empty; defaults used"}},
    {"SpacesAndLineEnds", " \r\n\t \n", {"settings: the file was empty; defaults used"}},
    {"AllZeroBytes", "\0\0\0\0\0"s, {"settings: the file was empty; defaults used"}},
    {"OnlyUtf8Mark", "\xEF\xBB\xBF", {"settings: the file was empty; defaults used"}},
    {"OnlyUtf16Mark", "\xFF\xFE", {"settings: the file was empty; defaults used"}},
    {"MarksZerosAndUnicodeSpaces", "\xEF\xBB\xBF\uFEFF\u3000\0 "s, {"settings: the file was empty; defaults used"}},
    {"ValidFile", valid_text, {}, false, false, is_valid_text},
    {"Utf16LeWithMark", "\xFF\xFE" + utf16_bytes(valid_text, false),
     {"settings: read a file with UTF-16 text; it is saved as plain UTF-8 next time"}, false, false, is_valid_text},
    {"Utf16LeWithoutMark", utf16_bytes(valid_text, false),
     {"settings: read a file with UTF-16 text; it is saved as plain UTF-8 next time"}, false, false, is_valid_text},
    {"Utf16BeWithMark", "\xFE\xFF" + utf16_bytes(valid_text, true),
     {"settings: read a file with UTF-16 text; it is saved as plain UTF-8 next time"}, false, false, is_valid_text},
    {"Utf16BeWithoutMarkIsNotRecognised", utf16_bytes(valid_text, true), {not_json}, true},
    {"Utf8Mark", "\xEF\xBB\xBF" + valid_text,
     {"settings: read a file with a UTF-8 byte order mark; it is saved as plain UTF-8 next time"}, false, false,
     is_valid_text},
    {"InvalidByteInString", "{\"version\": 1, \"hotkeys\": {\"open\": \"Alt+\xFF\"}}",
     {"settings: read a file with invalid UTF-8 bytes; it is saved as plain UTF-8 next time"}, false, false,
     [](const Settings& s) { EXPECT_EQ(s.hotkeys.open, "Alt+\uFFFD"); }},
    {"CommentsAndTrailingComma",
     "{\n  // chosen by hand\n  \"version\": 1, /* staging */ \"environment\": \"staging\",\n}", {fixed}, true, false,
     [](const Settings& s) {
         // Two comments and the comma after "staging" are removed before parsing, and the members
         // around them keep their values. The file itself stays as it was; the cleaned form exists
         // only in memory.
         EXPECT_EQ(s.version, 1u);
         EXPECT_EQ(s.environment, Environment::Staging);
     }},
    {"SlashesAndEscapedQuotesInStringsSurviveTheRepair",
     R"({"version": 1, /* c */ "hotkeys": {"open": "//x", "paste": "a\"//b"},})", {fixed}, true, false,
     [](const Settings& s) { EXPECT_EQ(s.hotkeys, (Hotkeys{"//x", "a\"//b"})); }},
    {"CommentBetweenCommaAndBracketKeepsTheComma", R"({"version": 1, "emr": {"approved": [], /* x */}})", {not_json},
     true},
    {"UnterminatedBlockComment", R"({"version": 1, "noteTtlMinutes": 45 /* open)", {not_json}, true},
    {"UnterminatedBlockCommentAfterWholeObject", R"({"version": 1, "noteTtlMinutes": 45} /* open)", {fixed}, true,
     false, [](const Settings& s) { EXPECT_EQ(s.noteTtlMinutes, 45u); }},
    {"TwoUnusableMembers",
     R"({"version": 1, "noteTtlMinutes": "45", "environment": "staging",
         "dictation": {"mode": "shout", "kind": "clinical"}})",
     {"settings: 2 reset to default (value not usable): dictation.mode, noteTtlMinutes; the file was kept as {copy}"},
     true, false,
     [](const Settings& s) {
         // The text "45" is not converted to a number; the field falls back to 30. Only the
         // unusable members are reset: `environment` beside it and `kind` beside the bad `mode`
         // keep what the file says. The log lists paths in sorted order, so `dictation.mode` comes
         // first although it is later in the file.
         EXPECT_EQ(s.noteTtlMinutes, 30u);
         EXPECT_EQ(s.dictation.mode, DictationMode::Hold);
         EXPECT_EQ(s.environment, Environment::Staging);
         EXPECT_EQ(s.dictation.kind, DictationKind::Clinical);
     }},
    {"ApprovalWithoutBrowserDropsTheList",
     R"({"version": 1, "emr": {"enabled": true, "emr": "oscar",
         "approved": [{"account": "a", "app": "x", "name": "X", "browser": true}, {"account": "b", "app": "y", "name": "Y"}]}})",
     {"settings: 1 reset to default (value not usable): emr.approved; the file was kept as {copy}"}, true, false,
     [](const Settings& s) {
         // One bad element costs the whole list: the second approval lacks `browser`, so the
         // usable first one goes too. The other members of `emr` are kept.
         EXPECT_TRUE(s.emr.enabled);
         EXPECT_EQ(s.emr.emr, "oscar");
         EXPECT_TRUE(s.emr.approved.empty());
     }},
    {"BarPlaceWithNullXDropsTheList",
     R"({"version": 1, "dictation": {"hudPositions": [["m", 1, 2], {"monitor": "n", "x": null, "bottom": 3}], "barMinimized": true}})",
     {"settings: 1 reset to default (value not usable): dictation.hudPositions; the file was kept as {copy}"}, true,
     false,
     [](const Settings& s) {
         // Again the good first place is lost with the bad second one, while `barMinimized` in the
         // same record survives.
         EXPECT_TRUE(s.dictation.hudPositions.empty());
         EXPECT_TRUE(s.dictation.barMinimized);
     }},
    {"RepeatedRecordKeyUsesTheLast", R"({"version": 1, "noteTtlMinutes": 10, "noteTtlMinutes": 20})", {fixed}, true,
     false, [](const Settings& s) { EXPECT_EQ(s.noteTtlMinutes, 20u); }},
    {"RepeatedUnknownKeyIsNoDamage", R"({"version": 1, "x": 1, "x": 2, "noteTtlMinutes": 20})", {}, false, false,
     [](const Settings& s) { EXPECT_EQ(s.noteTtlMinutes, 20u); }},
    {"KeysHandledInByteOrder",
     R"({"version": [], "hotkeys": {"paste": 1, "open": 2}, "Zeta": {"version": []}, "emr": 5})",
     {"settings: 4 reset to default (value not usable): emr, hotkeys.open, hotkeys.paste, version; the file was kept as {copy}",
      "settings migrated to v1"},
     true, true,
     [](const Settings& s) {
         // Dropping the unusable version leaves 0, which starts the migration, so this damaged
         // file is both copied and rewritten. The unknown `Zeta` is not counted, even though it
         // contains a bad `version`. That leaves four resets: `emr` as a whole, two hotkeys and
         // the version.
         EXPECT_EQ(s.version, 1u);
         EXPECT_EQ(s.hotkeys, default_hotkeys());
     }},
    {"VersionAsObjectIsDroppedWhole", R"({"version": {"major": 1}, "noteTtlMinutes": 45})",
     {"settings: 1 reset to default (value not usable): version; the file was kept as {copy}",
      "settings migrated to v1"},
     true, true, [](const Settings& s) { EXPECT_EQ(s.noteTtlMinutes, 45u); }},
    {"NoVersionIsMigrated", R"({"environment": "staging", "noteTtlMinutes": 999})", {"settings migrated to v1"}, false,
     true,
     [](const Settings& s) {
         // An absent version reads as 0 and is raised to 1. On the way "staging" becomes
         // production, and 999 minutes come out as 240.
         EXPECT_EQ(s.version, 1u);
         EXPECT_EQ(s.environment, Environment::Production);
         EXPECT_EQ(s.noteTtlMinutes, 240u);
     }},
    {"VersionAsStringIsDroppedThenMigrated", R"({"version": "1", "environment": "staging"})",
     {"settings: 1 reset to default (value not usable): version; the file was kept as {copy}",
      "settings migrated to v1"},
     true, true, [](const Settings& s) { EXPECT_EQ(s.environment, Environment::Production); }},
    {"Version2IsKept", R"({"version": 2, "environment": "staging"})", {}, false, false,
     [](const Settings& s) {
         // A higher version is neither lowered nor migrated, so "staging" is kept here, unlike in
         // a file with no version.
         EXPECT_EQ(s.version, 2u);
         EXPECT_EQ(s.environment, Environment::Staging);
     }},
    {"NormalisedButNotRewritten", R"({"version": 1, "restoreDelayMs": 1, "dictation": {"language": "ENG"}})", {}, false,
     false,
     [](const Settings& s) {
         // Out-of-range or unknown values are corrected in the returned record: a delay of 1
         // becomes 150 and "ENG" becomes "account". That alone causes no write, no copy and no log
         // line.
         EXPECT_EQ(s.restoreDelayMs, 150u);
         EXPECT_EQ(s.dictation.language, "account");
     }},
    {"ArrayLongerThanRecord", R"([1, "production", {}, false, true, 30, 600, false, false, {}, {}, 0])", {not_json},
     true},
    {"OnlyANumber", "42", {not_json}, true},
    {"NumberBeyondDouble", R"({"version": 1, "dictation": {"hudPositions": [["m", 1e400, 0]]}})", {not_json}, true},
    {"Garbage", "\x01\x02\x03 not json", {not_json}, true},
};

class LoadSettingsFile : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadSettingsFile, RecordLinesCopyAndFile) {
    const LoadCase& c = GetParam();
    TempFolder tmp;
    const auto file = tmp / "settings.json";
    // An empty string still creates a file of zero bytes, which is logged as empty. Only a row
    // without bytes leaves the file absent, and that case logs nothing.
    if (c.bytes) write_bytes(file, *c.bytes);
    TestIo io;
    LogCapture log;

    const Settings s = load_settings(file, io.io);

    c.check(s);
    const auto copies = copies_in(tmp);
    // Stops the row on a wrong count, because the lines below index the first copy.
    ASSERT_EQ(copies.size(), c.copy ? 1u : 0u);
    if (c.copy) {
        EXPECT_EQ(read_bytes(tmp / copies[0]), *c.bytes);
    }
    EXPECT_EQ(log.lines, with_copy_name(c.lines, c.copy ? copies[0] : ""));
    // None of these rows has a failing read, and a missing file does not count as one, so no retry
    // may happen.
    EXPECT_TRUE(io.waits.empty());
    if (!c.bytes) {
        EXPECT_FALSE(std::filesystem::exists(file));
    } else if (c.rewritten) {
        EXPECT_EQ(io.writes, 1);
        // After a migration the file must be the exact text of the returned record, so what is in
        // memory and on disk agree.
        EXPECT_EQ(read_bytes(file), settings_json_text(s));
    } else {
        EXPECT_EQ(io.writes, 0);
        EXPECT_EQ(read_bytes(file), *c.bytes);
    }
    EXPECT_NE(s.version, 0u);  // a stored record is never of version 0
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadSettingsFile, testing::ValuesIn(load_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- read failures, injected: tests may run as root, where permissions refuse nothing

using ReadResultBytes = std::expected<std::string, std::error_code>;

// Builds the error a real read would give: an errno number in the system category.
ReadResultBytes fails(int err) { return std::unexpected(std::error_code(err, std::system_category())); }

struct ReadErrorCase {
    const char* name;
    // The number of entries is also the expected number of attempts; the test fails on one more or
    // one fewer.
    std::vector<ReadResultBytes> reads;  // one per attempt
    std::vector<std::string> lines;
    std::size_t waits;
    bool copy;
    std::function<void(const Settings&)> check;
};

void PrintTo(const ReadErrorCase& c, std::ostream* os) { *os << c.name; }

const std::string denied_line = "settings: could not read the file (permission denied); defaults for this run";

// A read is tried up to three times with a wait between attempts, so waits are one fewer than
// reads: three failures give two. A missing file or folder ends the loop at once, even after an
// earlier refusal, and counts as a first start with no log line. When every attempt fails, the
// last error is the one named.
const std::vector<ReadErrorCase> read_error_cases = {
    {"DeniedThreeTimes", {fails(EACCES), fails(EACCES), fails(EACCES)},
     {denied_line, "settings: kept a copy as {copy}"}, 2, true, is_defaults},
    {"DeniedThenRead", {fails(EACCES), valid_text}, {}, 1, false, is_valid_text},
    {"BusyTwiceThenRead", {fails(EBUSY), fails(EBUSY), valid_text}, {}, 2, false, is_valid_text},
    {"OtherErrorThreeTimes", {fails(EIO), fails(EIO), fails(EIO)},
     {"settings: could not read the file (uncategorized error); defaults for this run",
      "settings: kept a copy as {copy}"},
     2, true, is_defaults},
    {"LastErrorNamed", {fails(EIO), fails(EIO), fails(EACCES)}, {denied_line, "settings: kept a copy as {copy}"}, 2, true,
     is_defaults},
    {"Absent", {fails(ENOENT)}, {}, 0, false, is_defaults},
    {"FolderAbsent", {fails(ENOTDIR)}, {}, 0, false, is_defaults},
    {"DeniedThenAbsent", {fails(EACCES), fails(ENOENT)}, {}, 1, false, is_defaults},
};

class LoadSettingsReadErrors : public testing::TestWithParam<ReadErrorCase> {};

TEST_P(LoadSettingsReadErrors, RetriesThenDefaults) {
    const ReadErrorCase& c = GetParam();
    TempFolder tmp;
    const auto file = tmp / "settings.json";
    write_bytes(file, valid_text);  // what the copy copies
    TestIo io;
    std::deque<ReadResultBytes> reads(c.reads.begin(), c.reads.end());
    int attempts = 0;
    // Hands out the prepared results in order, whatever the real file holds. The lambda refers to
    // locals of this test, which outlive the load.
    io.io.read_file = [&](const std::filesystem::path& p) -> ReadResultBytes {
        EXPECT_EQ(p, file);
        ++attempts;
        // Taking the front of an empty deque would be undefined, so a surplus attempt is recorded
        // as a failure and answered with an error.
        if (reads.empty()) {
            ADD_FAILURE() << "read once too often";
            return fails(EINVAL);
        }
        auto r = reads.front();
        reads.pop_front();
        return r;
    };
    LogCapture log;

    const Settings s = load_settings(file, io.io);

    c.check(s);
    EXPECT_EQ(attempts, static_cast<int>(c.reads.size()));
    // Builds the expected list from the count: 2 gives {150 ms, 150 ms} and 0 gives an empty list.
    EXPECT_EQ(io.waits, std::vector<std::chrono::milliseconds>(c.waits, std::chrono::milliseconds(150)));
    const auto copies = copies_in(tmp);
    ASSERT_EQ(copies.size(), c.copy ? 1u : 0u);
    if (c.copy) {
        // Only the reading is injected. The copy is made from the real file, so it can succeed
        // although each read was refused.
        EXPECT_EQ(read_bytes(tmp / copies[0]), valid_text);
    }
    EXPECT_EQ(log.lines, with_copy_name(c.lines, c.copy ? copies[0] : ""));
    // Defaults that stand in for an unreadable file must not be saved over it; the user's settings
    // may be readable on the next run.
    EXPECT_EQ(read_bytes(file), valid_text);
    EXPECT_EQ(io.writes, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadSettingsReadErrors, testing::ValuesIn(read_error_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Uses a real folder instead of an injected error. It is retried like other read errors, hence the
// two waits, but no copy is made: there is no second log line and the folder is still the only
// entry.
TEST(LoadSettings, FolderInPlaceOfTheFileIsAReadErrorWithoutCopy) {
    TempFolder tmp;
    const auto file = tmp / "settings.json";
    std::filesystem::create_directory(file);
    TestIo io;
    LogCapture log;
    EXPECT_EQ(load_settings(file, io.io), default_settings());
    EXPECT_EQ(log.lines,
              std::vector<std::string>{"settings: could not read the file (is a directory); defaults for this run"});
    EXPECT_EQ(io.waits.size(), 2u);
    EXPECT_EQ(tmp.entries(), std::vector<std::string>{"settings.json"});
}

// ---- copies that cannot be made

TEST(LoadSettings, FailedCopyLeavesNoSuffixAndSameRecord) {
    // One input for each reason to keep a copy: text that is not JSON, syntax that had to be
    // repaired, and a value that could not be used.
    const std::pair<std::string, std::string> cases[] = {
        {"{nope", "settings: the file is not valid JSON; defaults for this run"},
        {R"({"version": 1, "noteTtlMinutes": 5,})", "settings: read the file after fixing its JSON syntax"},
        {R"({"version": 1, "noteTtlMinutes": "5"})", "settings: 1 reset to default (value not usable): noteTtlMinutes"},
    };
    for (const auto& [bytes, line] : cases) {
        TempFolder tmp;
        const auto file = tmp / "settings.json";
        write_bytes(file, bytes);
        TestIo io;
        int backups = 0;
        // An empty optional is how a backup reports failure. The load must go on with the same
        // record and leave out the "the file was kept as" part of the line.
        io.io.backup = [&](const std::filesystem::path&) {
            ++backups;
            return std::optional<std::filesystem::path>{};
        };
        LogCapture log;
        const Settings s = load_settings(file, io.io);
        // A failed copy is not tried again.
        EXPECT_EQ(backups, 1);
        EXPECT_EQ(log.lines, std::vector<std::string>{line});
        EXPECT_EQ(s.version, 1u);
        EXPECT_EQ(read_bytes(file), bytes);
    }
    // After three failed reads: the read-error line alone.
    TempFolder tmp;
    TestIo io;
    // No file is written in this part; the injected refusal is all the load sees, on each attempt.
    io.io.read_file = [](const std::filesystem::path&) { return fails(EACCES); };
    io.io.backup = [](const std::filesystem::path&) { return std::optional<std::filesystem::path>{}; };
    LogCapture log;
    EXPECT_EQ(load_settings(tmp / "settings.json", io.io), default_settings());
    EXPECT_EQ(log.lines, std::vector<std::string>{denied_line});
}

TEST(LoadSettings, DamagedVersion0FileWithoutCopyIsNotOverwritten) {
    TempFolder tmp;
    const auto file = tmp / "settings.json";
    // This text has two conditions at once: no version, which calls for a migration, and a hotkey
    // of the wrong type, which calls for a copy.
    const std::string bytes = R"({"noteTtlMinutes": 45, "hotkeys": {"open": 1}})";
    write_bytes(file, bytes);
    TestIo io;
    io.io.backup = [](const std::filesystem::path&) { return std::optional<std::filesystem::path>{}; };
    LogCapture log;
    const Settings s = load_settings(file, io.io);
    // The migration still happens in memory, so this run works with version 1 and the 45 minutes
    // from the file.
    EXPECT_EQ(s.version, 1u);
    EXPECT_EQ(s.noteTtlMinutes, 45u);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"settings: 1 reset to default (value not usable): hotkeys.open",
                                                   "settings migrated to v1"}));
    // With no copy, the file is the only place where the damaged value still exists, so the
    // migrated record is not written over it. The damaged rows in the table above do get
    // rewritten, because their copy was made first.
    EXPECT_EQ(io.writes, 0);
    EXPECT_EQ(read_bytes(file), bytes);
}

// ---- migration

TEST(LoadSettings, MigrationWritesBackOnceOnly) {
    TempFolder tmp;
    const auto file = tmp / "settings.json";
    write_bytes(file, R"({"environment": "staging", "sectionMode": true})");

    TestIo first;
    Settings a;
    {
        // The inner block ends this capture before the next one is created; otherwise its
        // destructor would silence the later one.
        LogCapture log;
        a = load_settings(file, first.io);
        EXPECT_EQ(log.lines, std::vector<std::string>{"settings migrated to v1"});
    }
    EXPECT_EQ(first.writes, 1);
    EXPECT_EQ(a.version, 1u);
    EXPECT_EQ(a.environment, Environment::Production);
    // Migration changes the environment but leaves this choice of the user alone.
    EXPECT_TRUE(a.sectionMode);
    const std::string written = read_bytes(file);
    EXPECT_EQ(written, settings_json_text(a));

    TestIo second;
    LogCapture log;
    // The file now says version 1, so the second load finds nothing to migrate: same record, no
    // log line, no write.
    EXPECT_EQ(load_settings(file, second.io), a);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(second.writes, 0);
    EXPECT_EQ(read_bytes(file), written);
}

TEST(LoadSettings, FailedMigrationWriteIsIgnored) {
    TempFolder tmp;
    const auto file = tmp / "settings.json";
    write_bytes(file, "{}");
    TestIo io;
    io.io.write = [](const Settings&, const std::filesystem::path&) -> std::expected<void, std::string> {
        return std::unexpected(std::string("Read-only file system"));
    };
    LogCapture log;
    Settings expected = default_settings();
    // "{}" gives the defaults with version 0, which the migration raises to 1, so the result
    // equals default_settings() even though the write failed.
    EXPECT_EQ(load_settings(file, io.io), expected);
    EXPECT_EQ(log.lines, std::vector<std::string>{"settings migrated to v1"});
    // The file still has no version, so a later load would migrate it again. The write error
    // itself does not reach the log.
    EXPECT_EQ(read_bytes(file), "{}");
}

TEST(LoadSettings, SystemIoReadsRealFilesWithoutInjection) {
    TempFolder tmp;
    const auto file = tmp / "sub/settings.json";
    LogCapture log;
    // Called without an io argument, so the default file access is used. A missing folder counts
    // as a missing file and is not created by loading.
    EXPECT_EQ(load_settings(file), default_settings());  // no folder, no file
    EXPECT_FALSE(std::filesystem::exists(tmp / "sub"));
    // Writing, unlike loading, creates the missing folder. The next line depends on that when it
    // puts its own text in the same place.
    ASSERT_TRUE(write_settings(default_settings(), file));
    write_bytes(file, R"({"version": 1, "noteTtlMinutes": 12})");
    EXPECT_EQ(load_settings(file).noteTtlMinutes, 12u);
    EXPECT_TRUE(log.lines.empty());
}

}  // namespace
}  // namespace tavo
