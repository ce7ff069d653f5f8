#pragma once
// The diagnostic log: one line per call, unchanged to standard error as "[tavo-desktop] {}",
// and once the log file is open, redacted with a UTC time stamp to "tavo-desktop.log". The
// file is rotated to a single ".1" copy before it would pass 1,000,000 bytes. Nothing here
// ever fails its caller: an unusable folder or file only stops lines reaching the file.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavo {

inline constexpr std::string_view log_file_name = "tavo-desktop.log";
inline constexpr std::uint64_t log_size_limit = 1'000'000;
inline constexpr std::size_t log_tail_bytes = 131'072;

// Any thread.
void diag_log(std::string_view line);

// Creates `folder` (0700, with missing parents), opens "tavo-desktop.log" in it and sets the
// process-wide log record, with or without a file. Only the first call sets it; later files
// are closed unused.
void open_diag_log(const std::filesystem::path& folder);

// The log file's path once the record is set.
std::optional<std::filesystem::path> diag_log_path();

// Every line as it is logged (unredacted), for tests; an empty function removes the observer.
void set_diag_log_observer(std::function<void(std::string_view)> observer);

struct OpenedLogFile {
    int fd = -1;  // -1 when the open failed
    std::uint64_t length = 0;
};

// Opens (creating, 0600) for appending; a length that cannot be read counts as 0.
OpenedLogFile open_log_file(const std::filesystem::path& path);

// "tavo-desktop.log" → "tavo-desktop.log.1".
std::filesystem::path rotated_log_path(const std::filesystem::path& path);

// YYYY-MM-DDTHH:MM:SSZ in UTC, cut to the second; times before 1970 give the epoch.
std::string log_time_stamp(std::chrono::system_clock::time_point when);

// The last 131,072 bytes of a file as UTF-8 text (ill-formed bytes as U+FFFD); empty when
// the file cannot be read. The first line may be a partial one.
std::string read_log_tail(const std::filesystem::path& path);

// Lines end at a line feed, without a carriage return before it; a final line feed does not
// start an empty last line.
std::vector<std::string> log_lines(std::string_view text);

}  // namespace tavo
