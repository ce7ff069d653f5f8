#pragma once
// One running instance per user. Who runs is decided by an flock on a lock file beside a
// per-user local socket; the holder listens, a later start connects, hands over its
// arguments and waits for the acknowledgement. Peers are checked with SO_PEERCRED in both
// directions (the arguments may carry a sign-in code). Plain POSIX: it runs before the
// framework's application object exists.
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// What a second start hands over: its arguments (its own path first) and the window
// manager's start-up id, so the first instance may take the focus for it.
struct SecondStart {
    std::vector<std::string> arguments;
    std::string startup_id;
};

// The folder of the socket and the lock: $XDG_RUNTIME_DIR when it is usable, else a 0700
// folder of our own, checked with lstat (ours, a folder, 0700, not a link).
std::expected<std::filesystem::path, std::string> instance_folder(const std::string& identifier);

class InstanceServer {
public:
    virtual ~InstanceServer() = default;
    // Starts answering on a thread of its own. `on_launch` runs on that thread and returns
    // once the hand-over has been taken (the client is acknowledged after it); `ready`
    // answers the readiness query.
    virtual void serve(std::function<bool(SecondStart)> on_launch, std::function<bool()> ready) = 0;
};

struct InstanceClaim {
    // Failed: this start cannot take part (no lock, no socket); Unanswered: another instance
    // holds the lock but took no hand-over in time.
    enum class Role { First, HandedOver, Failed, Unanswered } role = Role::Failed;
    std::unique_ptr<InstanceServer> server;  // First: listening, not yet serving
    std::string error;                       // Failed, Unanswered: why
};

// Becomes the first instance, or hands `start` to the running one and waits up to
// `ack_deadline` for its acknowledgement.
InstanceClaim claim_instance(const std::filesystem::path& folder, const std::string& identifier,
                             const SecondStart& start, std::chrono::milliseconds ack_deadline);

// Asks the running instance whether it has finished starting (not a launch).
bool query_instance_ready(const std::filesystem::path& folder, const std::string& identifier,
                          std::chrono::milliseconds deadline);

// Gives up being the running instance, for a restart into another program: the socket's
// path is removed first, so no later start or query reaches this process, then the lock is
// released. Any thread; the serving thread goes on waiting on the unlinked socket.
void release_instance();

// The wire form of a hand-over, exposed for tests.
std::string encode_second_start(const SecondStart& start);
std::expected<SecondStart, std::string> decode_second_start(std::string_view bytes);

}  // namespace platform
