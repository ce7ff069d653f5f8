#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>

#include "platform/single_instance.h"

using namespace std::chrono_literals;
using platform::InstanceClaim;
using platform::SecondStart;

namespace {

struct Folder {
    std::filesystem::path path;
    Folder() {
        char name[] = "/tmp/tavo-instance-XXXXXX";
        path = ::mkdtemp(name);
    }
    ~Folder() { std::filesystem::remove_all(path); }
};

// Records hand-overs the first instance receives.
struct Received {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<SecondStart> starts;
    std::function<bool(SecondStart)> handler() {
        return [this](SecondStart start) {
            std::lock_guard lock(mutex);
            starts.push_back(std::move(start));
            cv.notify_all();
            return true;
        };
    }
};

int raw_connect(const std::filesystem::path& socket) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, socket.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

TEST(SecondStartWire, RoundTripsAnyBytes) {
    std::mt19937 random(7);
    std::vector<SecondStart> cases = {
        {{}, ""},
        {{"/usr/bin/tavo-desktop", "--settings"}, "openbox-123"},
        {{"prog", std::string("\xff\xfe\x00 bad utf-8", 14), ""}, ""},
    };
    SecondStart many;
    for (int i = 0; i < 500; ++i) many.arguments.push_back(std::string(random() % 300, static_cast<char>('a' + i % 26)));
    cases.push_back(many);
    for (const auto& start : cases) {
        auto decoded = platform::decode_second_start(platform::encode_second_start(start));
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(decoded->arguments, start.arguments);
        EXPECT_EQ(decoded->startup_id, start.startup_id);
    }
}

TEST(SecondStartWire, RefusesDamagedBytes) {
    std::string good = platform::encode_second_start({{"prog", "--paste"}, "id"});
    const std::string damaged[] = {
        "", "\x01", good.substr(0, good.size() - 1), good + "x",
        std::string("\0\0\0\0\xff\xff\xff\xff", 8),  // absurd argument count
    };
    for (const auto& bytes : damaged) EXPECT_FALSE(platform::decode_second_start(bytes)) << bytes.size();
}

TEST(SingleInstance, SecondStartIsHandedToTheFirst) {
    Folder folder;
    auto first = platform::claim_instance(folder.path, "app.test", {{"prog"}, ""}, 1s);
    ASSERT_EQ(first.role, InstanceClaim::Role::First) << first.error;
    struct stat st {};
    ASSERT_EQ(::stat((folder.path / "app.test.sock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    Received received;
    first.server->serve(received.handler(), [] { return true; });
    auto second = platform::claim_instance(folder.path, "app.test", {{"prog", "--settings"}, "wm-7"}, 5s);
    EXPECT_EQ(second.role, InstanceClaim::Role::HandedOver) << second.error;
    std::lock_guard lock(received.mutex);
    ASSERT_EQ(received.starts.size(), 1u);
    EXPECT_EQ(received.starts[0].arguments, (std::vector<std::string>{"prog", "--settings"}));
    EXPECT_EQ(received.starts[0].startup_id, "wm-7");
    EXPECT_TRUE(platform::query_instance_ready(folder.path, "app.test", 2s));
}

TEST(SingleInstance, GarbageAndSilentClientsDoNotBlockTheFirst) {
    Folder folder;
    auto first = platform::claim_instance(folder.path, "app.test", {{"prog"}, ""}, 1s);
    ASSERT_EQ(first.role, InstanceClaim::Role::First);
    Received received;
    first.server->serve(received.handler(), [] { return false; });

    int garbage = raw_connect(folder.path / "app.test.sock");
    ASSERT_GE(garbage, 0);
    const char junk[] = "L\xff\xff\xff\x7fnonsense";
    ASSERT_GT(::write(garbage, junk, sizeof junk), 0);
    int silent = raw_connect(folder.path / "app.test.sock");
    ASSERT_GE(silent, 0);

    auto second = platform::claim_instance(folder.path, "app.test", {{"prog", "--paste"}, ""}, 10s);
    EXPECT_EQ(second.role, InstanceClaim::Role::HandedOver) << second.error;
    EXPECT_FALSE(platform::query_instance_ready(folder.path, "app.test", 5s));  // answers "not ready"
    ::close(garbage);
    ::close(silent);
    std::lock_guard lock(received.mutex);
    EXPECT_EQ(received.starts.size(), 1u);
}

TEST(SingleInstance, UnansweredHandOverIsReported) {
    Folder folder;
    auto first = platform::claim_instance(folder.path, "app.test", {{"prog"}, ""}, 1s);
    ASSERT_EQ(first.role, InstanceClaim::Role::First);
    first.server->serve([](SecondStart) { return false; }, [] { return true; });  // never acknowledges
    auto second = platform::claim_instance(folder.path, "app.test", {{"prog"}, ""}, 1s);
    EXPECT_EQ(second.role, InstanceClaim::Role::Unanswered);
    EXPECT_EQ(second.error, "the running TAVO Desktop did not acknowledge the start");
}

TEST(SingleInstance, LeftoverSocketIsReplaced) {
    Folder folder;
    {
        // A crashed instance leaves its socket file behind, but not its lock.
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, (folder.path / "app.test.sock").c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    auto first = platform::claim_instance(folder.path, "app.test", {{"prog"}, ""}, 1s);
    EXPECT_EQ(first.role, InstanceClaim::Role::First) << first.error;
}

TEST(InstanceFolder, RuntimeFolderMustBeOursAlone) {
    Folder folder;
    ::chmod(folder.path.c_str(), 0755);
    ::setenv("XDG_RUNTIME_DIR", folder.path.c_str(), 1);
    auto chosen = platform::instance_folder("app.test.folder");
    ASSERT_TRUE(chosen) << chosen.error();
    EXPECT_NE(*chosen, folder.path);  // too open: our own fallback folder instead
    struct stat st {};
    ASSERT_EQ(::lstat(chosen->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ::chmod(folder.path.c_str(), 0700);
    EXPECT_EQ(*platform::instance_folder("app.test.folder"), folder.path);
    std::filesystem::remove_all(*chosen);
}
