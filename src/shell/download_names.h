#pragma once
// Where a download of the main window is saved: the page's suggested name cut to its file
// name, numbered past every name that exists on disk or is held by a running download.
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace tavo {

inline constexpr std::string_view default_download_name = "tavo-download";

// The last path component of a suggested name; "tavo-download" when nothing usable is left
// (empty, ".", "..", or a name with a control character).
std::string download_file_name(std::string_view suggested);

// "{stem} ({n}){extension}": the extension is the part from the last "." (none for a name
// without one, or whose only "." leads it).
std::string numbered_download_name(std::string_view name, unsigned number);

// The names in use while downloads run. Shared by the download handlers of one main window.
class DownloadNames {
public:
    using Exists = std::function<bool(const std::filesystem::path&)>;

    // The first of name, "name (1)", "name (2)", … in `folder` that neither exists nor is held,
    // now held until release.
    std::filesystem::path reserve(const std::filesystem::path& folder, std::string_view suggested,
                                  const Exists& exists);
    void release(const std::filesystem::path& path);

private:
    std::mutex mutex_;
    std::set<std::filesystem::path> held_;
};

// The folder of our own for downloads when the Downloads folder cannot be resolved:
// "downloads" in the application's data folder, made 0700 and checked to be ours alone
// (never the shared temporary folder).
std::expected<std::filesystem::path, std::string> private_download_folder(std::string_view identifier);

}  // namespace tavo
