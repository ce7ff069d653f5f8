#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/single_instance.h"

namespace {

using namespace std::chrono_literals;
using platform::InstanceClaim;

// What a restart into a new version relies on: once released, this process no longer
// answers for the instance, and the next start becomes the first one.
TEST(InstanceRelease, NextStartBecomesFirstAndNoQueryReachesTheOldOne) {
    auto folder = std::filesystem::temp_directory_path() / ("tavo-release-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);

    auto first = platform::claim_instance(folder, "app.test", {{"prog"}, ""}, 1s);
    ASSERT_EQ(first.role, InstanceClaim::Role::First) << first.error;
    first.server->serve([](platform::SecondStart) { return true; }, [] { return true; });
    ASSERT_TRUE(platform::query_instance_ready(folder, "app.test", 2s));

    platform::release_instance();
    struct stat st {};
    EXPECT_NE(::stat((folder / "app.test.sock").c_str(), &st), 0);
    EXPECT_FALSE(platform::query_instance_ready(folder, "app.test", 1s));

    auto next = platform::claim_instance(folder, "app.test", {{"prog"}, ""}, 1s);
    EXPECT_EQ(next.role, InstanceClaim::Role::First) << next.error;
    std::filesystem::remove_all(folder);
}

}  // namespace
