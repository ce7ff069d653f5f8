#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shell/diag_log.h"
#include "shell/log_redact.h"

namespace fs = std::filesystem;

namespace {

struct Case {
    const char* name;
    std::string input;
    std::string expected;
};

std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

const std::string ellipsis = "\u2026";

class Redaction : public ::testing::TestWithParam<Case> {};

TEST_P(Redaction, FileCopyOfTheText) {
    EXPECT_EQ(tavo::redact_log_text(GetParam().input), GetParam().expected) << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Redaction,
    ::testing::Values(
        // Window titles.
        Case{"title", "title: Chart - DOE, Jane (DOB 1975-03-14)", "title: (changed)"},
        Case{"title_without_rest", "title:", "title: (changed)"},
        Case{"capitalised_title_word", "Title: Jane Doe", "Title: Jane Doe"},
        Case{"title_word_with_space", "title Jane Doe", "title Jane Doe"},
        Case{"title_later_in_text", "emr: title: Jane", "emr: title: Jane"},
        Case{"empty", "", ""},
        // Addresses keep the scheme and the host.
        Case{"address_with_path_and_query", "nav: https://emr.example.org/patients/12345678?name=Jane#top",
             "nav: https://emr.example.org/" + ellipsis},
        Case{"address_with_query_only", "open https://emr.example.org?mrn=1", "open https://emr.example.org/" + ellipsis},
        Case{"address_without_path", "nav: https://app.tavo.test", "nav: https://app.tavo.test"},
        Case{"address_with_bare_slash", "nav: https://app.tavo.test/", "nav: https://app.tavo.test/" + ellipsis},
        Case{"address_with_user", "open https://jane.doe:secret@emr.example.org/chart",
             "open https://emr.example.org/" + ellipsis},
        Case{"address_with_user_only", "open https://jane@emr.example.org", "open https://emr.example.org/" + ellipsis},
        Case{"bracketed_address", "(https://x.org/a)", "(https://x.org/" + ellipsis},
        Case{"other_scheme", "link tavo://auth?code=abc&state=def", "link tavo://auth/" + ellipsis},
        Case{"address_in_quotes_loses_its_closing_quote", "opened \"https://emr.org/p/1\"",
             "opened \"https://emr.org/" + ellipsis},
        // E-mail-like words.
        Case{"email", "mail jane.doe@clinic.org sent", "mail <email> sent"},
        Case{"email_in_brackets", "to <jane@clinic.org>", "to <email>"},
        Case{"at_without_dot", "user@localhost stays", "user@localhost stays"},
        Case{"spacing_kept", "a  jane@x.org  b", "a  <email>  b"},
        // Quoted spans of every kind.
        Case{"straight_double", "typed \"Jane Doe\" into field", "typed <8 chars> into field"},
        Case{"nine_characters", "name \"Mary Anne\" saved", "name <9 chars> saved"},
        Case{"curly_double", "typed \u201CJane Doe\u201D here", "typed <8 chars> here"},
        Case{"straight_single", "typed 'Jane Doe' here", "typed <8 chars> here"},
        Case{"adjacent_quotes", "value \"\" empty", "value <0 chars> empty"},
        Case{"code_points_not_bytes", "name \"Zo\u00EB \u00D1and\u00FA\" ok", "name <9 chars> ok"},
        Case{"apostrophe_after_letter", "patient's chart", "patient's chart"},
        Case{"apostrophe_after_digit", "the 90's chart", "the 90's chart"},
        Case{"unclosed_single", "'tis the start", "'tis the start"},
        Case{"unclosed_double", "say \"hello there", "say \"hello there"},
        Case{"closing_mark_may_be_an_apostrophe", "'Jane's file", "<4 chars>s file"},
        Case{"inner_quote_of_other_kind", "a \"b 'c\" d'", "a <4 chars> d'"},
        Case{"curly_open_needs_curly_close", "a \u201Cb\" c", "a \u201Cb\" c"},
        Case{"lone_right_curly", "a \u201D b", "a \u201D b"},
        Case{"two_spans", "\"ab\" and \"cde\"", "<2 chars> and <3 chars>"},
        // Digit runs (details in the scrub table).
        Case{"chart_number", "emr: patient 12345678 opened", "emr: patient # opened"},
        Case{"birth_date", "dob 1975-03-14", "dob #"},
        Case{"phone", "phone 613 555 0199", "phone #"},
        Case{"short_number", "took 12345 ms", "took 12345 ms"},
        Case{"dotted_date", "on 14.03.1975", "on 14.03.1975"},
        Case{"identifier", "ID123456", "ID123456"},
        // Mixed scripts.
        Case{"cyrillic_name_and_number", "Пациент Иванов 1234567", "Пациент Иванов #"},
        Case{"cjk_quoted", "\u201C山田太郎\u201D 1234567", "<4 chars> #"},
        Case{"devanagari_digits_stay", "\u0967\u0968\u0969\u096A\u096B\u096C", "\u0967\u0968\u0969\u096A\u096B\u096C"},
        // One call stays one line.
        Case{"line_feed", "ui: saved\nstartup: forged line", "ui: saved\\nstartup: forged line"},
        Case{"carriage_return", "ui: a\r\nb", "ui: a\\r\\nb"},
        Case{"escape_and_nul", std::string("x\x1b[31m\0y", 8), "x\\x1b[31m\\x00y"},
        Case{"tab_stays", "a\tb", "a\tb"},
        // Ill-formed UTF-8 reads as U+FFFD.
        Case{"ill_formed", "bad \xff\xfe end", "bad \uFFFD\uFFFD end"},
        Case{"truncated_sequence", "cut \xE2\x80", "cut \uFFFD"},
        // Length, in code points.
        Case{"exactly_400", std::string(400, 'a'), std::string(400, 'a')},
        Case{"401_ascii", std::string(401, 'a'), std::string(400, 'a') + ellipsis},
        Case{"401_two_byte", repeat("\u00E9", 401), repeat("\u00E9", 400) + ellipsis},
        Case{"401_four_byte", repeat("\U0001F600", 401), repeat("\U0001F600", 400) + ellipsis},
        // The span marker is redacted text too: its count passes the digit rule.
        Case{"count_of_a_huge_span", "\"" + std::string(123456, 'q') + "\"", "<# chars>"},
        Case{"cut_counts_after_redaction", "\"" + std::string(500, 'q') + "\" " + std::string(390, 'b'),
             "<500 chars> " + std::string(388, 'b') + ellipsis},
        Case{"escapes_count_toward_the_cut", std::string(399, 'a') + "\n", std::string(399, 'a') + "\\" + ellipsis}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogTimeStamp, UtcToTheSecondAndNothingBeforeTheEpoch) {
    using namespace std::chrono;
    struct Stamp {
        system_clock::time_point when;
        std::string expected;
    };
    std::vector<Stamp> table{
        {sys_days{2024y / March / 14} + 9h + 5min + 7s + 999ms, "2024-03-14T09:05:07Z"},
        {sys_days{1970y / January / 1}, "1970-01-01T00:00:00Z"},
        {sys_days{1969y / December / 31} + 23h + 59min + 59s, "1970-01-01T00:00:00Z"},
        {sys_days{2000y / February / 29} + 23h + 59min + 59s, "2000-02-29T23:59:59Z"},
        {sys_days{2038y / January / 19} + 3h + 14min + 8s, "2038-01-19T03:14:08Z"},
    };
    for (const auto& row : table) EXPECT_EQ(tavo::log_time_stamp(row.when), row.expected);
}

TEST(LogLines, SplitsAtLineFeedsOnly) {
    using Lines = std::vector<std::string>;
    std::vector<std::pair<std::string, Lines>> table{
        {"", {}},
        {"\n", {""}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\n", {"a\rb"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"trailing cr\r", {"trailing cr\r"}},
    };
    for (const auto& [text, lines] : table) EXPECT_EQ(tavo::log_lines(text), lines) << text;
}

TEST(RotatedLogPath, ReplacesTheExtension) {
    EXPECT_EQ(tavo::rotated_log_path("/x/logs/tavo-desktop.log"), fs::path("/x/logs/tavo-desktop.log.1"));
}

// --- The log file itself. Each test runs in a process of its own, so each sets the record once.

fs::path temp_root() {
    auto root = fs::temp_directory_path() / ("tavo-diag-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
    return root;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Standard error goes to a file for the test's length.
struct CapturedStderr {
    fs::path path;
    int saved = -1;
    explicit CapturedStderr(fs::path file) : path(std::move(file)) {
        saved = ::dup(STDERR_FILENO);
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~CapturedStderr() { restore(); }
    void restore() {
        if (saved < 0) return;
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        saved = -1;
    }
    std::string text() const { return read_file(path); }
};

const std::regex stamped_line(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z (.*)$)");

// The texts of the file's lines, without their time stamps; a line without a stamp fails.
std::vector<std::string> file_texts(const fs::path& path) {
    std::vector<std::string> texts;
    for (const auto& line : tavo::log_lines(read_file(path))) {
        std::smatch m;
        EXPECT_TRUE(std::regex_match(line, m, stamped_line)) << line;
        texts.push_back(m.size() > 1 ? m[1].str() : line);
    }
    return texts;
}

struct LogFile : ::testing::Test {
    fs::path root = temp_root();
    fs::path folder = root / "state" / "app.tavo.desktop" / "logs";
    fs::path file = folder / "tavo-desktop.log";
    fs::path older = folder / "tavo-desktop.log.1";
    void TearDown() override { fs::remove_all(root); }
};

TEST_F(LogFile, BeforeTheFileIsOpenLinesGoToStandardErrorOnly) {
    CapturedStderr err(root / "stderr");
    tavo::diag_log("startup: early line");
    EXPECT_FALSE(tavo::diag_log_path());
    EXPECT_EQ(err.text(), "[tavo-desktop] startup: early line\n");
}

TEST_F(LogFile, StandardErrorUnchangedAndTheFileRedacted) {
    CapturedStderr err(root / "stderr");
    tavo::open_diag_log(folder);
    tavo::diag_log("title: DOE, Jane - Chart");
    tavo::diag_log("emr: patient 12345678 at https://emr.example.org/chart/1 \"Jane\"");
    tavo::diag_log("");
    tavo::diag_log("ui: two\nlines");
    EXPECT_EQ(err.text(),
              "[tavo-desktop] title: DOE, Jane - Chart\n"
              "[tavo-desktop] emr: patient 12345678 at https://emr.example.org/chart/1 \"Jane\"\n"
              "[tavo-desktop] \n"
              "[tavo-desktop] ui: two\nlines\n");
    EXPECT_EQ(file_texts(file), (std::vector<std::string>{"title: (changed)",
                                                          "emr: patient # at https://emr.example.org/… <4 chars>", "",
                                                          "ui: two\\nlines"}));
    EXPECT_EQ(tavo::diag_log_path(), file);
}

TEST_F(LogFile, FolderAndFileArePrivate) {
    tavo::open_diag_log(folder);
    tavo::diag_log("x");
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(root / "state" / "app.tavo.desktop").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(LogFile, AppendsToTheExistingFileAndASecondOpenIsIgnored) {
    fs::create_directories(folder);
    std::ofstream(file) << "earlier run\n";
    tavo::open_diag_log(folder);
    tavo::open_diag_log(root / "elsewhere");
    tavo::diag_log("startup: again");
    auto lines = tavo::log_lines(read_file(file));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "earlier run");
    EXPECT_EQ(tavo::diag_log_path(), file);
    EXPECT_FALSE(fs::exists(root / "elsewhere" / "tavo-desktop.log"));
}

std::string fmt_line(int t, int i, const std::string& padding) {
    return "worker " + std::to_string(t) + " line " + std::to_string(i) + " " + padding;
}

// The stamp, a space, the text and a line feed: 22 bytes around the text.
std::string text_of_line_length(std::size_t bytes) { return std::string(bytes - 22, 'x'); }

TEST_F(LogFile, ALineThatFitsExactlyStaysThenTheNextRotates) {
    fs::create_directories(folder);
    std::ofstream(file) << std::string(999'960, '.');
    std::ofstream(older) << "an older generation\n";
    tavo::open_diag_log(folder);
    tavo::diag_log(text_of_line_length(40));  // exactly 1,000,000 bytes: no rotation
    EXPECT_EQ(fs::file_size(file), 1'000'000u);
    EXPECT_EQ(read_file(older), "an older generation\n");

    tavo::diag_log("startup: after rotation");  // would pass the limit
    EXPECT_EQ(fs::file_size(older), 1'000'000u);  // the previous file replaced the old copy
    EXPECT_EQ(file_texts(file), std::vector<std::string>{"startup: after rotation"});
}

TEST_F(LogFile, ALineThatCrossesTheLimitStartsTheNewFile) {
    fs::create_directories(folder);
    std::ofstream(file) << std::string(999'990, '.');
    tavo::open_diag_log(folder);
    tavo::diag_log(text_of_line_length(30));
    EXPECT_EQ(fs::file_size(older), 999'990u);
    EXPECT_EQ(file_texts(file), std::vector<std::string>{text_of_line_length(30)});
    // The count starts again from the new file's length.
    tavo::diag_log("next");
    EXPECT_EQ(file_texts(file).size(), 2u);
    EXPECT_EQ(fs::file_size(older), 999'990u);
}

TEST_F(LogFile, ManyThreadsWriteWholeLinesInTheirOwnOrderAcrossARotation) {
    CapturedStderr err(root / "stderr");
    tavo::open_diag_log(folder);
    constexpr int threads = 8;
    constexpr int per_thread = 500;
    const std::string padding(300, 'p');  // enough to rotate once
    std::atomic<bool> go{false};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < per_thread; ++i) tavo::diag_log(fmt_line(t, i, padding));
        });
    }
    go = true;
    for (auto& thread : pool) thread.join();
    err.restore();

    ASSERT_TRUE(fs::exists(older));
    EXPECT_LE(fs::file_size(older), tavo::log_size_limit);
    std::vector<std::string> texts = file_texts(older);
    for (auto& text : file_texts(file)) texts.push_back(text);
    ASSERT_EQ(texts.size(), std::size_t{threads * per_thread});
    std::map<int, int> next;
    const std::regex shape(R"(^worker (\d+) line (\d+) p{300}$)");
    for (const auto& text : texts) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text, m, shape)) << text.substr(0, 60);
        int t = std::stoi(m[1]), i = std::stoi(m[2]);
        EXPECT_EQ(i, next[t]++) << "thread " << t;
    }
    auto err_lines = tavo::log_lines(err.text());
    ASSERT_EQ(err_lines.size(), std::size_t{threads * per_thread});
    const std::regex err_shape(R"(^\[tavo-desktop\] worker \d+ line \d+ p{300}$)");
    for (const auto& line : err_lines) ASSERT_TRUE(std::regex_match(line, err_shape)) << line.substr(0, 60);
}

// --- Failures of the folder or the file never reach the caller; standard error keeps every line.
// Tests may run as root, so each failure is made by the file system's shape, not by permissions.

TEST_F(LogFile, LogsFolderIsAFile) {
    fs::create_directories(folder.parent_path());
    std::ofstream(folder) << "not a folder";
    CapturedStderr err(root / "stderr");
    tavo::open_diag_log(folder);
    tavo::diag_log("startup: one");
    tavo::diag_log("startup: two");
    EXPECT_EQ(err.text(), "[tavo-desktop] startup: one\n[tavo-desktop] startup: two\n");
    EXPECT_EQ(read_file(folder), "not a folder");
    EXPECT_EQ(tavo::diag_log_path(), file);  // set without a file
}

TEST_F(LogFile, FullDisk) {
    if (!fs::exists("/dev/full")) GTEST_FAIL() << "/dev/full is missing from the test environment";
    fs::create_directories(folder);
    fs::create_symlink("/dev/full", file);
    CapturedStderr err(root / "stderr");
    tavo::open_diag_log(folder);
    for (int i = 0; i < 3; ++i) tavo::diag_log("settings: line " + std::to_string(i));
    EXPECT_EQ(err.text(),
              "[tavo-desktop] settings: line 0\n[tavo-desktop] settings: line 1\n[tavo-desktop] settings: line 2\n");
}

TEST_F(LogFile, RotationBlockedByAFolderKeepsWritingAndRetries) {
    fs::create_directories(older);
    std::ofstream(older / "keep") << "user data";
    std::ofstream(file) << std::string(999'990, '.');
    CapturedStderr err(root / "stderr");
    tavo::open_diag_log(folder);
    tavo::diag_log(text_of_line_length(30));
    tavo::diag_log(text_of_line_length(40));
    EXPECT_EQ(read_file(older / "keep"), "user data");
    // The rename failed: the old file stays in use, and each line tried the rotation again.
    EXPECT_EQ(fs::file_size(file), 999'990u + 30 + 40);
    EXPECT_EQ(tavo::log_lines(err.text()).size(), 2u);
}

TEST_F(LogFile, FileDeletedWhileOpen) {
    tavo::open_diag_log(folder);
    tavo::diag_log("before");
    fs::remove(file);
    CapturedStderr err(root / "stderr");
    tavo::diag_log("after");
    EXPECT_EQ(err.text(), "[tavo-desktop] after\n");
}

TEST_F(LogFile, FileReplacedByAFolderIsSetAsideAtTheNextRotation) {
    fs::create_directories(folder);
    std::ofstream(file) << std::string(999'990, '.');
    tavo::open_diag_log(folder);
    fs::remove(file);
    fs::create_directories(file / "inside");
    CapturedStderr err(root / "stderr");
    tavo::diag_log(text_of_line_length(30));
    EXPECT_EQ(err.text(), "[tavo-desktop] " + text_of_line_length(30) + "\n");
    EXPECT_TRUE(fs::is_directory(older / "inside"));
    EXPECT_EQ(file_texts(file), std::vector<std::string>{text_of_line_length(30)});
}

TEST_F(LogFile, ClosedStandardErrorDoesNotEndTheProgram) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    ::close(pipe_fds[0]);  // nobody reads
    int saved = ::dup(STDERR_FILENO);
    ::dup2(pipe_fds[1], STDERR_FILENO);
    ::close(pipe_fds[1]);
    tavo::open_diag_log(folder);
    tavo::diag_log("still running");
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    EXPECT_EQ(file_texts(file), std::vector<std::string>{"still running"});
}

TEST(ReadLogTail, LastWindowOfALargeFileAsText) {
    auto root = temp_root();
    auto path = root / "big.log";
    std::string head(200'000, 'h');
    std::string tail_lines;
    for (int i = 0; i < 100; ++i) tail_lines += "line " + std::to_string(i) + "\n";
    std::ofstream(path, std::ios::binary) << head << "\n" << tail_lines;
    std::string tail = tavo::read_log_tail(path);
    EXPECT_EQ(tail.size(), tavo::log_tail_bytes);
    EXPECT_TRUE(tail.ends_with(tail_lines));
    auto lines = tavo::log_lines(tail);
    EXPECT_EQ(lines.front(), std::string(tavo::log_tail_bytes - tail_lines.size() - 1, 'h'));  // partial line kept

    EXPECT_EQ(tavo::read_log_tail(root / "missing.log"), "");
    std::ofstream(root / "bad.log", std::ios::binary) << "ok \xff\n";
    EXPECT_EQ(tavo::read_log_tail(root / "bad.log"), "ok \uFFFD\n");
    fs::remove_all(root);
}

}  // namespace
