// The system opener: xdg-open run with an argument list (never through a shell), its exit
// status deciding success.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "platform/qt/qt_framework.h"

extern char** environ;

namespace platform::qt {

std::expected<void, std::string> QtFramework::open_with_system(const std::string& target) {
    // xdg-open would read a leading "-" as an option of its own.
    if (target.empty() || target.front() == '-') return std::unexpected("nothing to open");
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);  // ignored here; the opener gets the usual behaviour back
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(target.c_str()), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "xdg-open", nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return std::unexpected(std::string("could not run xdg-open: ") + std::strerror(rc));
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return std::unexpected(std::string("xdg-open: ") + std::strerror(errno));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    if (WIFEXITED(status)) return std::unexpected("xdg-open ended with status " + std::to_string(WEXITSTATUS(status)));
    return std::unexpected("xdg-open was stopped by a signal");
}

}  // namespace platform::qt
