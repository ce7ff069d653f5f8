#pragma once
// Dated copies of a settings file that could not be used as it stood, kept beside it.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace tavo {

// "YYYYMMDD-HHMMSS" in UTC; a time before 1970 gives 19700101-000000.
std::string settings_backup_stamp(std::chrono::system_clock::time_point now);

// Copies the file byte for byte to "<file>.bad-<stamp>", or "<file>.bad-<stamp>-<n>" (n from
// 2) when that name is taken. Returns the copy's path, or nothing when the copy failed.
std::optional<std::filesystem::path> backup_settings_file(const std::filesystem::path& settings_file);
std::optional<std::filesystem::path> backup_settings_file(const std::filesystem::path& settings_file,
                                                          std::chrono::system_clock::time_point now);

}  // namespace tavo
