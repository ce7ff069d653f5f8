// Damaged versions of valid files, made from fixed seeds: every one loads, and what it
// loads is a record that survives being written and read again.
#include <random>

#include <gtest/gtest.h>

#include "settings/settings_file.h"
#include "settings/settings_json.h"
#include "settings/settings_load.h"
#include "settings/settings_normalize.h"
#include "settings_test_support.h"
#include "shell/diag_log.h"

namespace tavo {
namespace {

using test::read_bytes;
using test::TempFolder;
using test::write_bytes;

// Fills the record with varied values, so that damage can hit escapes, multi-byte characters,
// negative and fractional numbers, and optional members both set and empty.
Settings rich_record() {
    Settings s = default_settings();
    s.environment = Environment::Staging;
    s.hotkeys = {"Control+Shift+O", "Alt+P"};
    s.sectionMode = true;
    s.noteTtlMinutes = 90;
    s.restoreDelayMs = 1200;
    s.dictation.mode = DictationMode::Toggle;
    s.dictation.lastTemplateId = "tpl \"ünï\" \\ 1";
    s.dictation.hudPositions = {{"DP-1@0,0", 120, 840}, {"screen@1920,0", -12.5, 1e-3}};
    s.dictation.language = "fra";
    s.dictation.bar = BarMode::Visit;
    s.emr.enabled = true;
    s.emr.emr = "accuro";
    s.emr.approved = {{"acct", {"accuro", "Accuro", std::nullopt, false}}, {"b", {"chrome", "Web", "emr.test", true}}};
    return s;
}

std::vector<std::string> base_files() {
    return {
        settings_json_text(rich_record()),
        settings_json_text(default_settings()),
        // Hand-written: array forms, object-form enumerations, a comment, no version.
        "{\"environment\": {\"staging\": null}, \"hotkeys\": [\"A+B\", \"C+D\"], // hand edit\n"
        " \"dictation\": [\"RightAlt\", \"toggle\", null, \"clinical\", \"c\", [[\"m\", 1, 2]]],"
        " \"emr\": {\"approved\": [{\"account\": \"a\", \"app\": \"x\", \"name\": \"X\", \"browser\": false}]}}",
    };
}

// Applies one to three random edits. The result depends only on the bytes and the generator's
// state, so a fixed seed gives the same damage on each run.
std::string corrupt(std::string bytes, std::mt19937& rng) {
    static const std::string junk = "{}[],:\"\\/*\n 0-e.tn\xFF\xC3\x00";
    // The upper bound n is included. Positions for insert, erase and substr may therefore use
    // size() itself, while an index to a byte needs size() - 1.
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(rng); };
    const std::size_t edits = 1 + pick(2);
    for (std::size_t e = 0; e < edits; ++e) {
        switch (pick(4)) {
            // Can leave nothing at all, which is why the next case checks for empty text: size() -
            // 1 would wrap around to a huge number.
            case 0: bytes.resize(pick(bytes.size())); break;  // truncate
            case 1:
                // The mask runs from 1 to 255 and is never 0, so the chosen byte really changes.
                if (!bytes.empty()) bytes[pick(bytes.size() - 1)] ^= static_cast<char>(1 + pick(254));
                break;
            case 2: {  // insert junk
                std::string ins;
                // n is drawn once when the loop starts, giving one to five bytes; drawing it in
                // the condition would move the limit on each round.
                for (std::size_t k = 0, n = 1 + pick(4); k < n; ++k) ins += junk[pick(junk.size() - 1)];
                bytes.insert(pick(bytes.size()), ins);
                break;
            }
            case 3: {  // delete a range
                std::size_t at = pick(bytes.size());
                // erase stops at the end of the text by itself, and a start equal to size() is
                // allowed and removes nothing.
                bytes.erase(at, pick(12));
                break;
            }
            default: {  // repeat a range, which can repeat keys
                std::size_t at = pick(bytes.size());
                std::size_t len = std::min<std::size_t>(pick(40), bytes.size() - at);
                bytes.insert(at, bytes.substr(at, len));
                break;
            }
        }
    }
    return bytes;
}

// Collects diagnostic log lines while it lives. The observer keeps a pointer to this object, so
// the destructor must clear it, or later lines would go to a dead vector. Clearing does not bring
// back an observer set before.
class LogCapture {
public:
    LogCapture() {
        set_diag_log_observer([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() { set_diag_log_observer({}); }
    std::vector<std::string> lines;
};

// Real file access, but waits return at once, so that waiting in the loader does not slow down the
// thousand cases.
SettingsLoadIo quiet_io() {
    SettingsLoadIo io = system_settings_load_io();
    io.wait = [](std::chrono::milliseconds) {};
    return io;
}

// The copy's file name from a line that names it.
std::optional<std::string> copy_named_in(const std::vector<std::string>& lines) {
    // Takes everything after the marker up to the end of the line, so the file name has to come
    // last in it. The first marker is looked for in all lines before the second is tried.
    for (const auto& marker : {std::string("; the file was kept as "), std::string("settings: kept a copy as ")})
        for (const auto& line : lines)
            if (auto pos = line.find(marker); pos != std::string::npos) return line.substr(pos + marker.size());
    return std::nullopt;
}

TEST(SettingsCorruption, EveryDamagedFileLoadsIntoAStableRecord) {
    const auto bases = base_files();
    int cases = 0, copied = 0, salvaged_something = 0;
    for (std::uint32_t seed : {1u, 2u, 3u, 20240611u}) {
        // One generator serves all 250 cases of a seed, so a case depends on those before it. To
        // replay case 40, run the loop from 0 or use the bytes printed by the trace.
        std::mt19937 rng(seed);
        for (int i = 0; i < 250; ++i, ++cases) {
            const std::string& base = bases[static_cast<std::size_t>(i) % bases.size()];
            const std::string damaged = corrupt(base, rng);
            SCOPED_TRACE(testing::Message() << "seed " << seed << " case " << i << ": " << testing::PrintToString(damaged));

            TempFolder tmp;
            const auto file = tmp / "settings.json";
            write_bytes(file, damaged);
            LogCapture log;
            const Settings s = load_settings(file, quiet_io());

            // Normalizing again must change nothing, which shows that the loader hands out records
            // already normalized.
            EXPECT_EQ(normalize_settings(s), s);
            // The hand-written base has no version, so the loader must fill one in.
            EXPECT_NE(s.version, 0u);
            EXPECT_LE(log.lines.size(), 2u);

            // A copy exists exactly when a line names it, and holds the damaged bytes.
            std::vector<std::string> copies;
            for (const auto& name : tmp.entries())
                if (name.starts_with("settings.json.bad-")) copies.push_back(name);
            const auto named = copy_named_in(log.lines);
            // Stops the test on a mismatch, because copies[0] is read below whenever a line names
            // a copy.
            ASSERT_EQ(copies.size(), named ? 1u : 0u);
            if (named) {
                EXPECT_EQ(copies[0], *named);
                EXPECT_EQ(read_bytes(tmp / copies[0]), damaged);
                ++copied;
            }
            if (!log.lines.empty() && log.lines[0].find("reset to default") != std::string::npos) ++salvaged_something;

            // Only a migration rewrites the file.
            const bool migrated = !log.lines.empty() && log.lines.back() == "settings migrated to v1";
            if (!migrated) {
                EXPECT_EQ(read_bytes(file), damaged);
            }

            // Load, write, load: the same record, and the written file reads without repair.
            const auto again = tmp / "again.json";
            ASSERT_TRUE(write_settings(s, again).has_value());
            auto typed = read_settings_text(read_bytes(again));
            ASSERT_TRUE(typed.has_value()) << typed.error();
            EXPECT_EQ(*typed, s);
            // Takes the observer over from log, whose lines have all been checked by now. No line
            // at all from this load means that the written file needed neither repair nor
            // migration.
            LogCapture second;
            EXPECT_EQ(load_settings(again, quiet_io()), s);
            EXPECT_TRUE(second.lines.empty());
        }
    }
    // The set reaches the repair paths it is meant to exercise.
    EXPECT_GT(copied, cases / 4);
    // Guards against a test that passes without reaching the repairs: of 4 * 250 = 1000 cases,
    // more than 250 must leave a copy and more than 20 must reset something. Changing corrupt or
    // the base files shifts the random sequence and with it both counts.
    EXPECT_GT(salvaged_something, 20);
}

TEST(SettingsCorruption, DeeplyNestedUnknownMemberLoads) {
    // Deep enough that a reader making one nested call per level would be likely to run out of
    // stack. The unknown member must be skipped without that, on both reading paths.
    const std::size_t depth = 200000;
    const std::string nest = std::string(depth, '[') + std::string(depth, ']');
    struct Case {
        std::string bytes;
        std::uint64_t ttl;
    };
    // The number 12 passes the typed read and is kept. The string "12" has the wrong type, so the
    // file goes to salvage and the member comes back as 30.
    const Case cases[] = {
        {"{\"version\": 1, \"noteTtlMinutes\": 12, \"zz\": " + nest + "}", 12},       // typed read
        {"{\"version\": 1, \"noteTtlMinutes\": \"12\", \"zz\": " + nest + "}", 30},   // salvage
    };
    for (const auto& c : cases) {
        TempFolder tmp;
        write_bytes(tmp / "settings.json", c.bytes);
        LogCapture log;
        EXPECT_EQ(load_settings(tmp / "settings.json", quiet_io()).noteTtlMinutes, c.ttl);
    }
}

}  // namespace
}  // namespace tavo
