#include "settings/settings_load.h"

#include <cerrno>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "settings/settings_backup.h"
#include "settings/settings_decode.h"
#include "settings/settings_file.h"
#include "settings/settings_json.h"
#include "settings/settings_normalize.h"
#include "settings/settings_repair.h"
#include "settings/settings_salvage.h"
#include "shell/diag_log.h"

namespace tavo {
namespace {

constexpr int read_attempts = 3;
constexpr std::chrono::milliseconds read_retry_wait{150};
constexpr std::uint32_t current_version = 1;

bool is_absent(std::error_code e) {
    return e.category() == std::system_category() && (e.value() == ENOENT || e.value() == ENOTDIR);
}

// Comments are never skipped here: the repair removes them.
std::optional<nlohmann::json> parse_generic(std::string_view text) {
    auto parsed = parse_settings_json(text);
    if (!parsed) return std::nullopt;
    return std::move(*parsed);
}

struct Reading {
    Settings record = default_settings();
    std::vector<std::string> lines;
    bool damaged = false;    // the typed read failed: the file was not usable as it stood
    bool copy_made = false;
};

// Steps from the bytes to the record, collecting the log lines.
void read_text(std::string_view bytes, const std::filesystem::path& file, const SettingsLoadIo& io, Reading& out) {
    const DecodedSettingsText decoded = decode_settings_bytes(bytes);
    const std::string_view text = trim_settings_text(decoded.text);
    if (text.empty()) {
        out.lines.emplace_back("settings: the file was empty; defaults used");
        return;
    }
    if (auto typed = read_settings_text(text)) {
        out.record = std::move(*typed);
        if (decoded.note)
            out.lines.push_back(
                fmt::format("settings: read a file with {}; it is saved as plain UTF-8 next time", *decoded.note));
        return;
    }

    std::optional<nlohmann::json> value = parse_generic(text);
    if (!value) value = parse_generic(repair_json_syntax(text));

    out.damaged = true;
    const auto copy = io.backup(file);
    out.copy_made = copy.has_value();
    const std::string suffix = copy ? fmt::format("; the file was kept as {}", copy->filename().string()) : "";

    if (!value || !value->is_object()) {
        out.lines.push_back(fmt::format("settings: the file is not valid JSON; defaults for this run{}", suffix));
        return;
    }
    nlohmann::json tree = nlohmann::json::object();
    std::vector<std::string> key_path, dropped;
    salvage_settings(std::move(*value), key_path, tree, dropped);
    auto salvaged = read_settings(tree);
    if (salvaged) out.record = std::move(*salvaged);  // the salvage keeps the tree readable
    if (!dropped.empty())
        out.lines.push_back(fmt::format("settings: {} reset to default (value not usable): {}{}", dropped.size(),
                                        fmt::join(dropped, ", "), suffix));
    else
        out.lines.push_back(fmt::format("settings: read the file after fixing its JSON syntax{}", suffix));
}

}  // namespace

std::string io_error_kind_text(std::error_code e) {
    if (e.category() != std::system_category() && e.category() != std::generic_category()) return "uncategorized error";
    switch (e.value()) {
        case EACCES:
        case EPERM: return "permission denied";
        case ENOENT: return "entity not found";
        case EISDIR: return "is a directory";
        case ENOTDIR: return "not a directory";
        case EBUSY: return "resource busy";
        case ETXTBSY: return "executable file busy";
        case EINTR: return "operation interrupted";
        case EAGAIN: return "operation would block";
        case ETIMEDOUT: return "timed out";
        case ELOOP: return "filesystem loop or indirection limit (e.g. symlink loop)";
        case ENAMETOOLONG: return "invalid filename";
        case ENOMEM: return "out of memory";
        case EFBIG: return "file too large";
        case ESTALE: return "stale network file handle";
        case EINVAL: return "invalid input parameter";
        default: return "uncategorized error";
    }
}

SettingsLoadIo system_settings_load_io() {
    SettingsLoadIo io;
    io.read_file = read_settings_bytes;
    io.wait = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
    io.backup = [](const std::filesystem::path& f) { return backup_settings_file(f); };
    io.file_exists = [](const std::filesystem::path& f) {
        std::error_code ec;
        return std::filesystem::status(f, ec).type() != std::filesystem::file_type::not_found && !ec;
    };
    io.write = write_settings;
    return io;
}

Settings load_settings(const std::filesystem::path& settings_file) {
    return load_settings(settings_file, system_settings_load_io());
}

Settings load_settings(const std::filesystem::path& file, const SettingsLoadIo& io) {
    Reading reading;

    std::optional<std::string> bytes;
    std::error_code last_error;
    bool absent = false;
    for (int attempt = 0; attempt < read_attempts; ++attempt) {
        if (attempt > 0) io.wait(read_retry_wait);
        auto r = io.read_file(file);
        if (r) {
            bytes = std::move(*r);
            break;
        }
        last_error = r.error();
        if (is_absent(last_error)) {
            absent = true;
            break;
        }
    }

    if (bytes) {
        read_text(*bytes, file, io, reading);
    } else if (!absent) {
        reading.lines.push_back(fmt::format("settings: could not read the file ({}); defaults for this run",
                                            io_error_kind_text(last_error)));
        if (auto copy = io.backup(file)) reading.lines.push_back(fmt::format("settings: kept a copy as {}", copy->filename().string()));
    }

    for (const auto& line : reading.lines) diag_log(line);

    Settings record = normalize_settings(std::move(reading.record));
    if (record.version == 0 && io.file_exists(file)) {
        record.version = current_version;
        record.environment = Environment::Production;
        diag_log(fmt::format("settings migrated to v{}", record.version));
        // A damaged file that could not be copied is the only trace of what it held: it is
        // not replaced by the migrated record.
        if (!(reading.damaged && !reading.copy_made)) (void)io.write(record, file);
    }
    return record;
}

}  // namespace tavo
