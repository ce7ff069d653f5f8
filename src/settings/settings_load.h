#pragma once
// Start-up reading of "settings.json": whatever lies in the file becomes a `Settings`
// record. Never fails: unreadable, undecodable, empty or damaged files give as much of the
// file as can be used and the defaults for the rest, with a log line, and a file that was
// not usable as it stood is copied to a dated file beside it first.
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include "settings/settings.h"

namespace tavo {

// What loading does to the world, replaceable so that read failures and waits can be
// simulated (tests may run as root, where permissions refuse nothing).
struct SettingsLoadIo {
    std::function<std::expected<std::string, std::error_code>(const std::filesystem::path&)> read_file;
    std::function<void(std::chrono::milliseconds)> wait;
    std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)> backup;
    std::function<bool(const std::filesystem::path&)> file_exists;
    std::function<std::expected<void, std::string>(const Settings&, const std::filesystem::path&)> write;
};

// The real file system and clock.
SettingsLoadIo system_settings_load_io();

// Reads, repairs or salvages, normalises and, for a file of layout version 0, migrates the
// record and writes it back. What happened is told in the diagnostic log. Runs once, at
// start-up, on the main thread.
Settings load_settings(const std::filesystem::path& settings_file);
Settings load_settings(const std::filesystem::path& settings_file, const SettingsLoadIo& io);

// Short lower-case text for the kind of a read error ("permission denied").
std::string io_error_kind_text(std::error_code error);

}  // namespace tavo
