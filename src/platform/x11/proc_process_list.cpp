// The user's processes as /proc lists them: a numbered folder whose owner is our user.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/x11/x11_desktop.h"

namespace platform::x11 {
namespace {

class ProcProcessList final : public ProcessList {
public:
    std::vector<std::uint32_t> same_user_processes() override {
        std::vector<std::uint32_t> pids;
        const uid_t user = ::geteuid();
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
            const std::string name = entry.path().filename().string();
            if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || name.size() > 10) continue;
            struct stat info {};
            if (::stat(entry.path().c_str(), &info) != 0 || info.st_uid != user) continue;
            const unsigned long pid = std::stoul(name);
            if (pid == 0 || pid > UINT32_MAX) continue;
            pids.push_back(static_cast<std::uint32_t>(pid));
        }
        return pids;
    }
};

}  // namespace

ProcessList& X11Desktop::process_list() {
    static ProcProcessList list;
    return list;
}

}  // namespace platform::x11
