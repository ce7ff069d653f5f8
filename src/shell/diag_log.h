#pragma once
// The diagnostic log: one line per call, unredacted to standard error, and once the log
// file is open, to the file with a UTC time stamp. It never fails its caller.
#include <filesystem>
#include <functional>
#include <string_view>

namespace tavo {

void diag_log(std::string_view line);

// Opens "tavo-desktop.log" in `folder` for appending (creating missing folders) and makes
// it the process-wide log file. A folder or file that cannot be opened leaves lines on
// standard error only.
void open_diag_log(const std::filesystem::path& folder);

// Every line as it is logged (unredacted), for tests; an empty function removes the observer.
void set_diag_log_observer(std::function<void(std::string_view)> observer);

}  // namespace tavo
