/*
 * Chooses where a download is saved. A suggested name is cut to a plain file name, then numbered
 * until it is free both on disk and among the names held by running downloads. A caller pairs each
 * reserve with a release of the returned path. A separate function makes the fallback folder.
 */
#include "shell/download_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "platform/xdg_folders.h"

namespace tavo {

std::string download_file_name(std::string_view suggested) {
    // Cutting at the last "/" keeps the result inside the folder: "../../a.txt" becomes "a.txt",
    // and "docs/" leaves nothing and takes the default name.
    auto slash = suggested.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? suggested : suggested.substr(slash + 1);
    bool control = std::any_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
    if (name.empty() || name == "." || name == ".." || control) return std::string(default_download_name);
    return std::string(name);
}

std::string numbered_download_name(std::string_view name, unsigned number) {
    auto dot = name.find_last_of('.');
    // "report.pdf" becomes "report (1).pdf" and "archive.tar.gz" "archive.tar (1).gz", but
    // ".profile" becomes ".profile (1)".
    if (dot == std::string_view::npos || dot == 0) return fmt::format("{} ({})", name, number);
    return fmt::format("{} ({}){}", name.substr(0, dot), number, name.substr(dot));
}

std::filesystem::path DownloadNames::reserve(const std::filesystem::path& folder, std::string_view suggested,
                                             const Exists& exists) {
    const std::string name = download_file_name(suggested);
    std::lock_guard lock(mutex_);
    std::filesystem::path candidate = folder / name;
    // Checked and held under one lock, so two downloads can't get the same name before either file
    // exists. `exists` runs under that lock and must not call back into this object.
    for (unsigned number = 1; held_.contains(candidate) || exists(candidate); ++number) {
        candidate = folder / numbered_download_name(name, number);
    }
    held_.insert(candidate);
    return candidate;
}

void DownloadNames::release(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    held_.erase(path);
}

std::expected<std::filesystem::path, std::string> private_download_folder(std::string_view identifier) {
    auto base = platform::xdg_app_folder(platform::XdgKind::Data, identifier);
    if (!base) return std::unexpected(base.error());
    const std::filesystem::path folder = *base / "downloads";
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return std::unexpected(fmt::format("cannot make {}: {}", partial.string(), std::strerror(errno)));
    }
    struct stat st {};
    // lstat doesn't follow a symbolic link, so a link in the folder's place is refused. A folder
    // of ours that is open to others is first narrowed to 0700, and refused only if that fails.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        ((st.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0))
        return std::unexpected(fmt::format("the download folder {} is not ours alone", folder.string()));
    return folder;
}

}  // namespace tavo
