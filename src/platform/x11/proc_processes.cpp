#include "platform/x11/proc_processes.h"

#include <unistd.h>

#include <string_view>

namespace platform::x11 {

std::uint32_t ProcProcesses::own_process_id() { return static_cast<std::uint32_t>(::getpid()); }

std::optional<std::string> ProcProcesses::image_path(std::uint32_t pid) {
    if (pid == 0) return std::nullopt;
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    std::string target(4096, '\0');
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
    target.resize(static_cast<std::size_t>(length));
    constexpr std::string_view deleted = " (deleted)";
    if (std::string_view(target).ends_with(deleted)) target.resize(target.size() - deleted.size());
    return target;
}

}  // namespace platform::x11
