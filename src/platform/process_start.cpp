/*
 * Starts a program in a session of its own and later stops it by pid. start_detached builds the
 * environment and argument strings, points C arrays into them, and returns without waiting for the
 * program. The program is still a child of this process, so end_process both signals and reaps it.
 */
#include "platform/process_start.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>

extern char** environ;

namespace platform {

std::expected<pid_t, std::string> start_detached(const std::filesystem::path& program,
                                                 const std::vector<std::string>& arguments) {
    std::vector<std::string> env_texts;
    for (char** e = environ; e && *e; ++e) {
        if (std::string_view(*e).starts_with("DESKTOP_STARTUP_ID=")) continue;
        env_texts.emplace_back(*e);
    }
    std::vector<char*> env;
    // Pointers are taken only once the strings are complete, since a growing vector would move
    // them.
    for (auto& text : env_texts) env.push_back(text.data());
    env.push_back(nullptr);
    std::string path = program.string();
    std::vector<std::string> argv_texts{path};
    argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& text : argv_texts) argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Blocked and ignored signals would otherwise be inherited; with both reset, a later SIGTERM
    // has its default effect unless the program changes that.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (rc != 0) return std::unexpected("cannot start " + path + ": " + std::strerror(rc));
    return pid;
}

void end_process(pid_t pid) {
    // kill takes 0 as the caller's own process group and -1 as every process it may signal.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < until) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace platform
