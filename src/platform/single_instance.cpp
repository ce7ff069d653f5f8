#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/threads.h"

namespace platform {
namespace {

// What release_instance gives up: the flock's descriptor and the socket's path.
std::atomic<int> held_lock_fd{-1};
std::mutex held_socket_mutex;
std::filesystem::path held_socket;

using Clock = std::chrono::steady_clock;

constexpr char launch_tag = 'L';
constexpr char ready_tag = 'R';
constexpr char ack = 'A';
constexpr char ready_yes = 'Y';
constexpr char ready_no = 'N';
constexpr std::size_t max_message = 1 << 20;  // a hand-over larger than this is refused
constexpr std::size_t max_arguments = 4096;
constexpr auto read_deadline = std::chrono::milliseconds(2000);

struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    Fd(Fd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd = std::exchange(other.fd, -1);
        }
        return *this;
    }
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

void put_u32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

bool get_u32(std::string_view& in, std::uint32_t& value) {
    if (in.size() < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    in.remove_prefix(4);
    return true;
}

bool same_user(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::getuid();
}

bool wait_io(int fd, short events, Clock::time_point until) {
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        int rc = ::poll(&p, 1, static_cast<int>(left));
        if (rc > 0) return true;
        if (rc < 0 && errno != EINTR) return false;
    }
}

bool write_all(int fd, std::string_view bytes, Clock::time_point until) {
    while (!bytes.empty()) {
        if (!wait_io(fd, POLLOUT, until)) return false;
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool read_exact(int fd, char* buffer, std::size_t size, Clock::time_point until) {
    while (size > 0) {
        if (!wait_io(fd, POLLIN, until)) return false;
        ssize_t n = ::recv(fd, buffer, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buffer += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::expected<sockaddr_un, std::string> socket_address(const std::filesystem::path& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string text = path.string();
    if (text.size() >= sizeof addr.sun_path) return std::unexpected("the instance socket path is too long: " + text);
    std::memcpy(addr.sun_path, text.c_str(), text.size() + 1);
    return addr;
}

Fd connect_to(const std::filesystem::path& socket_path) {
    auto addr = socket_address(socket_path);
    if (!addr) return Fd{};
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.fd < 0) return Fd{};
    if (::connect(fd.fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0) return Fd{};
    // Never hand a sign-in code to a socket another user put there.
    if (!same_user(fd.fd)) return Fd{};
    return fd;
}

class SocketServer final : public InstanceServer {
public:
    SocketServer(Fd listener, Fd lock) : listener_(std::move(listener)), lock_(std::move(lock)) {}

    void serve(std::function<bool(SecondStart)> on_launch, std::function<bool()> ready) override {
        int listener = listener_.fd;
        listener_.fd = -1;  // owned by the serving thread for the life of the process
        // Kept open: the flock lasts until exit or release_instance.
        held_lock_fd.store(std::exchange(lock_.fd, -1));
        spawn_thread("tavo-instance", [listener, on_launch = std::move(on_launch), ready = std::move(ready)] {
            for (;;) {
                int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0) {
                    if (errno == EINTR || errno == ECONNABORTED) continue;
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    continue;
                }
                Fd guard(client);
                answer(client, on_launch, ready);
            }
        });
    }

private:
    static void answer(int client, const std::function<bool(SecondStart)>& on_launch,
                       const std::function<bool()>& ready) {
        if (!same_user(client)) return;
        auto until = Clock::now() + read_deadline;
        char tag = 0;
        if (!read_exact(client, &tag, 1, until)) return;
        if (tag == ready_tag) {
            char reply = ready() ? ready_yes : ready_no;
            write_all(client, std::string_view(&reply, 1), until);
            return;
        }
        if (tag != launch_tag) return;
        char size_bytes[4];
        if (!read_exact(client, size_bytes, 4, until)) return;
        std::string_view size_view(size_bytes, 4);
        std::uint32_t size = 0;
        get_u32(size_view, size);
        if (size > max_message) return;
        std::string body(size, '\0');
        if (!read_exact(client, body.data(), size, until)) return;
        auto start = decode_second_start(body);
        if (!start) return;
        if (on_launch(std::move(*start))) write_all(client, std::string_view(&ack, 1), Clock::now() + read_deadline);
    }

    Fd listener_;
    Fd lock_;
};

}  // namespace

std::expected<std::filesystem::path, std::string> instance_folder(const std::string& identifier) {
    uid_t uid = ::getuid();
    auto usable = [uid](const std::filesystem::path& folder) {
        struct stat st {};
        return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid &&
               (st.st_mode & 0777) == 0700;
    };
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/' && usable(runtime))
        return std::filesystem::path(runtime);
    std::filesystem::path own = std::filesystem::temp_directory_path() / (identifier + "-" + std::to_string(uid));
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST)
        return std::unexpected("cannot make the instance folder " + own.string() + ": " + std::strerror(errno));
    if (!usable(own)) return std::unexpected("the instance folder " + own.string() + " is not ours alone");
    return own;
}

std::string encode_second_start(const SecondStart& start) {
    std::string out;
    put_u32(out, static_cast<std::uint32_t>(start.startup_id.size()));
    out += start.startup_id;
    put_u32(out, static_cast<std::uint32_t>(start.arguments.size()));
    for (const auto& argument : start.arguments) {
        put_u32(out, static_cast<std::uint32_t>(argument.size()));
        out += argument;
    }
    return out;
}

std::expected<SecondStart, std::string> decode_second_start(std::string_view in) {
    SecondStart start;
    auto text = [&in](std::string& into) {
        std::uint32_t size = 0;
        if (!get_u32(in, size) || size > in.size()) return false;
        into.assign(in.substr(0, size));
        in.remove_prefix(size);
        return true;
    };
    if (!text(start.startup_id)) return std::unexpected("truncated hand-over");
    std::uint32_t count = 0;
    if (!get_u32(in, count) || count > max_arguments) return std::unexpected("bad argument count");
    start.arguments.resize(count);
    for (auto& argument : start.arguments)
        if (!text(argument)) return std::unexpected("truncated hand-over");
    if (!in.empty()) return std::unexpected("trailing bytes in hand-over");
    return start;
}

InstanceClaim claim_instance(const std::filesystem::path& folder, const std::string& identifier,
                             const SecondStart& start, std::chrono::milliseconds ack_deadline) {
    InstanceClaim claim;
    auto socket_path = folder / (identifier + ".sock");
    auto lock_path = folder / (identifier + ".lock");
    Fd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.fd < 0) {
        claim.error = "cannot open the instance lock " + lock_path.string() + ": " + std::strerror(errno);
        return claim;
    }
    if (::flock(lock.fd, LOCK_EX | LOCK_NB) == 0) {
        // First: a socket left by a crashed instance is ours to replace.
        ::unlink(socket_path.c_str());
        auto addr = socket_address(socket_path);
        if (!addr) {
            claim.error = addr.error();
            return claim;
        }
        Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        mode_t old = ::umask(0177);  // the socket is made 0600
        int bound = ::bind(listener.fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr);
        ::umask(old);
        if (bound != 0 || ::listen(listener.fd, 16) != 0) {
            claim.error = "cannot listen on " + socket_path.string() + ": " + std::strerror(errno);
            return claim;
        }
        claim.role = InstanceClaim::Role::First;
        {
            std::lock_guard guard(held_socket_mutex);
            held_socket = socket_path;
        }
        claim.server = std::make_unique<SocketServer>(std::move(listener), std::move(lock));
        return claim;
    }
    // Another instance holds the lock: hand over. It may still be between lock and listen.
    auto until = Clock::now() + ack_deadline;
    Fd server;
    while (server.fd < 0 && Clock::now() < until) {
        server = connect_to(socket_path);
        if (server.fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    claim.role = InstanceClaim::Role::Unanswered;
    if (server.fd < 0) {
        claim.error = "the running TAVO Desktop did not answer";
        return claim;
    }
    std::string body = encode_second_start(start);
    std::string message(1, launch_tag);
    put_u32(message, static_cast<std::uint32_t>(body.size()));
    message += body;
    char reply = 0;
    if (!write_all(server.fd, message, until) || !read_exact(server.fd, &reply, 1, until) || reply != ack) {
        claim.error = "the running TAVO Desktop did not acknowledge the start";
        return claim;
    }
    claim.role = InstanceClaim::Role::HandedOver;
    return claim;
}

bool query_instance_ready(const std::filesystem::path& folder, const std::string& identifier,
                          std::chrono::milliseconds deadline) {
    Fd server = connect_to(folder / (identifier + ".sock"));
    if (server.fd < 0) return false;
    auto until = Clock::now() + deadline;
    char reply = 0;
    return write_all(server.fd, std::string_view(&ready_tag, 1), until) && read_exact(server.fd, &reply, 1, until) &&
           reply == ready_yes;
}

void release_instance() {
    {
        std::lock_guard guard(held_socket_mutex);
        if (!held_socket.empty()) ::unlink(held_socket.c_str());
        held_socket.clear();
    }
    int fd = held_lock_fd.exchange(-1);
    if (fd >= 0) ::close(fd);
}

}  // namespace platform
