// The single instance's peer check across users, with nothing else in the way: the socket and
// the lock are made 0666 in a folder anyone may enter, so only SO_PEERCRED can refuse. Run as
// root inside the GUI session; each check forks a process that drops to nobody (setresuid).
// Prints "CHECK <name> PASS|FAIL <detail>" per check, then "PROBE-DONE <failures> <checks>".
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/single_instance.h"

namespace {

using namespace std::chrono_literals;

constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;
const std::string identifier = "app.tavo.desktop";

int failures = 0;
int checks = 0;
std::vector<std::filesystem::path> folders;  // removed at the end

void check(const char* name, bool ok, const std::string& detail) {
    ++checks;
    if (!ok) ++failures;
    std::printf("CHECK %s %s %s\n", name, ok ? "PASS" : "FAIL", detail.c_str());
    std::fflush(stdout);
}

bool drop_to_nobody() {
    return ::setgroups(0, nullptr) == 0 && ::setresgid(nogroup, nogroup, nogroup) == 0 &&
           ::setresuid(nobody, nobody, nobody) == 0 && ::getuid() == nobody && ::geteuid() == nobody;
}

// A folder anyone may enter and write, in /tmp (the session's own temporary folder is
// root's alone); the instance's files in it open to anyone.
std::filesystem::path open_folder(const char* name) {
    std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
    std::filesystem::path folder = ::mkdtemp(pattern.data());
    ::chmod(folder.c_str(), 0777);
    folders.push_back(folder);
    return folder;
}

void open_instance_files(const std::filesystem::path& folder) {
    ::chmod((folder / (identifier + ".sock")).c_str(), 0666);
    ::chmod((folder / (identifier + ".lock")).c_str(), 0666);
}

// One launch hand-over as it goes over the socket: the tag, the size, the body.
std::string launch_message() {
    std::string body = platform::encode_second_start({{"tavo-desktop", "--settings"}, ""});
    std::string message(1, 'L');
    auto size = static_cast<std::uint32_t>(body.size());
    for (int i = 0; i < 4; ++i) message.push_back(static_cast<char>((size >> (8 * i)) & 0xff));
    return message + body;
}

// What a client without the client-side check does: sends the hand-over, then waits for the
// acknowledgement. 0: refused (no acknowledgement), 1: acknowledged, 2: could not connect.
// Allocates nothing, so a forked child may call it.
int raw_hand_over(const std::filesystem::path& socket_path, const std::string& message) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket_path.c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return 2;
    (void)!::send(fd, message.data(), message.size(), MSG_NOSIGNAL);
    pollfd p{fd, POLLIN, 0};
    char reply = 0;
    bool acked = ::poll(&p, 1, 4000) > 0 && ::recv(fd, &reply, 1, 0) == 1 && reply == 'A';
    ::close(fd);
    return acked ? 1 : 0;
}

int wait_child(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// The running instance (root) hears a hand-over only from its own user.
void server_refuses_another_user() {
    auto folder = open_folder("tavo-peer-server");
    auto claim = platform::claim_instance(folder, identifier, {}, 2000ms);
    if (claim.role != platform::InstanceClaim::Role::First) {
        check("server-listens", false, claim.error);
        return;
    }
    open_instance_files(folder);
    static std::atomic<int> launches{0};
    claim.server->serve([](platform::SecondStart) { return ++launches, true; }, [] { return true; });
    auto socket_path = folder / (identifier + ".sock");
    const std::string message = launch_message();

    check("same-user-hand-over-acknowledged", raw_hand_over(socket_path, message) == 1, "a client of the same user");
    int before = launches.load();

    pid_t pid = ::fork();
    if (pid == 0) _exit(drop_to_nobody() ? raw_hand_over(socket_path, message) : 3);
    int outcome = wait_child(pid);
    check("other-user-connects", outcome != 2 && outcome != 3,
          outcome == 3 ? "could not become nobody" : "the socket's mode let nobody connect");
    check("other-user-hand-over-refused", outcome == 0, "client outcome " + std::to_string(outcome));
    check("other-user-hand-over-not-routed", launches.load() == before, std::to_string(launches.load() - before));
}

// A second start (root) hands nothing to an instance run by another user.
void client_refuses_another_users_server() {
    auto folder = open_folder("tavo-peer-client");
    int ready[2];
    int heard[2];
    if (::pipe(ready) != 0 || ::pipe(heard) != 0) {
        check("pipes", false, std::strerror(errno));
        return;
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        ::close(heard[0]);
        if (!drop_to_nobody()) _exit(3);
        auto claim = platform::claim_instance(folder, identifier, {}, 2000ms);
        if (claim.role != platform::InstanceClaim::Role::First) _exit(4);
        open_instance_files(folder);
        int heard_fd = heard[1];
        claim.server->serve(
            [heard_fd](platform::SecondStart) {
                (void)!::write(heard_fd, "L", 1);
                return true;
            },
            [] { return true; });
        (void)!::write(ready[1], "R", 1);
        ::pause();
        _exit(0);
    }
    ::close(ready[1]);
    ::close(heard[1]);
    char byte = 0;
    if (::read(ready[0], &byte, 1) != 1) {
        check("other-user-server-listens", false, "child outcome " + std::to_string(wait_child(pid)));
        return;
    }
    // A client without its own check reaches the socket, and that server refuses it too.
    int raw = raw_hand_over(folder / (identifier + ".sock"), launch_message());
    check("root-connects-to-other-users-socket", raw != 2, "");
    check("other-users-server-refuses-root", raw == 0, "client outcome " + std::to_string(raw));
    ::fcntl(heard[0], F_SETFL, O_NONBLOCK);
    bool heard_raw = ::read(heard[0], &byte, 1) == 1;
    check("other-users-server-routes-nothing", !heard_raw, heard_raw ? "it routed root's hand-over" : "");
    auto claim = platform::claim_instance(folder, identifier, {{"tavo-desktop", "--settings"}, ""}, 2000ms);
    check("client-refuses-other-users-server", claim.role == platform::InstanceClaim::Role::Unanswered,
          "role " + std::to_string(static_cast<int>(claim.role)) + " " + claim.error);
    bool routed = ::read(heard[0], &byte, 1) == 1;
    check("nothing-sent-to-other-users-server", !routed, routed ? "the server heard a launch" : "");
    ::kill(pid, SIGKILL);
    wait_child(pid);
}

}  // namespace

int main() {
    if (::getuid() != 0) {
        check("runs-as-root", false, "uid " + std::to_string(::getuid()) + ": the checks need root to fork as nobody");
    } else {
        // The forked server first, while this process has no thread of its own yet.
        client_refuses_another_users_server();
        server_refuses_another_user();
    }
    std::error_code ignored;
    for (const auto& folder : folders) std::filesystem::remove_all(folder, ignored);
    std::printf("PROBE-DONE %d %d\n", failures, checks);
    return failures == 0 ? 0 : 1;
}
