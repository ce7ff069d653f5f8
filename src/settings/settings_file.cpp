#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "settings/settings_json.h"

namespace tavo {
namespace {

std::string system_error_text(int err) { return std::error_code(err, std::system_category()).message(); }

// Creates the missing folders of `dir`, each 0700.
int create_private_folders(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path p = dir; !p.empty(); p = p.parent_path()) {
        struct stat st{};
        if (::stat(p.c_str(), &st) == 0) break;
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return errno;
    return 0;
}

int write_all(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return -1;  // no progress
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// Both writers of the file (the main thread and the bar's place saving) use the same
// temporary name; one at a time keeps them from writing into each other's file.
std::mutex write_mutex;

}  // namespace

std::expected<std::string, std::error_code> read_settings_bytes(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(std::error_code(errno, std::system_category()));
    std::string bytes;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::error_code ec(errno, std::system_category());
            ::close(fd);
            return std::unexpected(ec);
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

std::expected<void, std::string> write_settings(const Settings& settings, const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path();
    if (!folder.empty())
        if (int err = create_private_folders(folder)) return std::unexpected(system_error_text(err));

    std::filesystem::path tmp = file;
    tmp += ".tmp";
    const std::string text = settings_json_text(settings);

    std::lock_guard lock(write_mutex);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(system_error_text(errno));
    ::fchmod(fd, 0600);  // a temporary file left by an earlier run keeps its old mode otherwise
    int err = write_all(fd, text);
    // Forced to disk before the rename, so a power loss cannot leave an empty or torn file
    // under the real name.
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
    if (err == -1) return std::unexpected(std::string("failed to write whole buffer"));
    if (err != 0) return std::unexpected(system_error_text(err));

    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        int rename_err = errno;
        ::unlink(tmp.c_str());
        return std::unexpected(system_error_text(rename_err));
    }
    // The rename itself is durable only once the folder is.
    const std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : folder;
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

}  // namespace tavo
