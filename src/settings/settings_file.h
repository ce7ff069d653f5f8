#pragma once
// The settings file on disk: reading its bytes and replacing it atomically.
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

#include "settings/settings.h"

namespace tavo {

inline constexpr const char* settings_file_name = "settings.json";

// The whole file as bytes, or the system's error.
std::expected<std::string, std::error_code> read_settings_bytes(const std::filesystem::path& file);

// Writes the record's JSON text to `file` through "<file>.tmp" and a rename, so the file
// holds either the old or the new text, never a torn one. Missing folders are created 0700,
// the file is 0600. Writes in this process run one at a time (they share the temporary
// name). Does not normalise. The error is the system's sentence for the failed step.
std::expected<void, std::string> write_settings(const Settings& settings, const std::filesystem::path& file);

}  // namespace tavo
