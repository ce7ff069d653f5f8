/*
 * Picks an unused name beside the settings file, built from the UTC time in whole seconds, and
 * copies the file there. The one-argument overload supplies the current time to the other, which
 * does the work; file system errors come back as an empty optional rather than an exception.
 */
#include "settings/settings_backup.h"

#include <system_error>

#include <fmt/chrono.h>
#include <fmt/format.h>

namespace tavo {

std::string settings_backup_stamp(std::chrono::system_clock::time_point now) {
    auto seconds = std::chrono::floor<std::chrono::seconds>(now);
    if (seconds.time_since_epoch().count() < 0) seconds = {};
    return fmt::format("{:%Y%m%d-%H%M%S}", seconds);
}

std::optional<std::filesystem::path> backup_settings_file(const std::filesystem::path& settings_file) {
    return backup_settings_file(settings_file, std::chrono::system_clock::now());
}

std::optional<std::filesystem::path> backup_settings_file(const std::filesystem::path& settings_file,
                                                          std::chrono::system_clock::time_point now) {
    const std::string base = settings_file.string() + ".bad-" + settings_backup_stamp(now);
    std::filesystem::path candidate = base;
    std::error_code ec;
    // An entry of any kind (a dangling link too) takes the name.
    for (unsigned long n = 2; std::filesystem::symlink_status(candidate, ec).type() != std::filesystem::file_type::not_found;
         ++n) {
        // Without this exit, a lookup that keeps failing (say, in a folder that may not be
        // searched) would give a type other than not_found each time, and the loop would not end.
        if (ec && ec != std::errc::no_such_file_or_directory) return std::nullopt;
        candidate = fmt::format("{}-{}", base, n);
    }
    // Fails when the name has been taken meanwhile: nothing is ever overwritten.
    if (!std::filesystem::copy_file(settings_file, candidate, std::filesystem::copy_options::none, ec) || ec)
        return std::nullopt;
    return candidate;
}

}  // namespace tavo
