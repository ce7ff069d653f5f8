#include "shell/diag_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include <fmt/chrono.h>
#include <fmt/format.h>

namespace tavo {
namespace {

std::mutex log_mutex;
int log_fd = -1;
std::function<void(std::string_view)> log_observer;

}  // namespace

void open_diag_log(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);
    int fd = ::open((folder / "tavo-desktop.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    std::lock_guard lock(log_mutex);
    if (log_fd >= 0) {
        ::close(fd);  // set once: the first file stays
        return;
    }
    log_fd = fd;
}

void set_diag_log_observer(std::function<void(std::string_view)> observer) {
    std::lock_guard lock(log_mutex);
    log_observer = std::move(observer);
}

void diag_log(std::string_view line) {
    std::string err = fmt::format("[tavo-desktop] {}\n", line);
    std::lock_guard lock(log_mutex);
    (void)!::write(STDERR_FILENO, err.data(), err.size());
    if (log_observer) log_observer(line);
    if (log_fd < 0) return;
    auto now = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
    std::string out = fmt::format("{:%Y-%m-%dT%H:%M:%S}Z {}\n", now, line);
    (void)!::write(log_fd, out.data(), out.size());
}

}  // namespace tavo
