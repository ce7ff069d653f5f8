#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "fakes/fake_framework.h"
#include "platform/once_cell.h"
#include "platform/state_registry.h"
#include "platform/threads.h"

using namespace std::chrono_literals;

TEST(RunOnMain, RunsInlineOnTheMainThread) {
    fakes::FakeFramework fw;
    int ran = 0;
    EXPECT_TRUE(platform::run_on_main_and_wait(fw, 10ms, [&] { ++ran; }));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(fw.posted_count(), 0u);
}

TEST(RunOnMain, WorkerWaitsForTheMainThreadsResult) {
    fakes::FakeFramework fw;
    auto waiter = std::async(std::launch::async, [&] {
        return platform::run_on_main_and_wait_for<int>(fw, 5s, [] { return 42; });
    });
    while (fw.posted_count() == 0) std::this_thread::sleep_for(1ms);
    fw.run_posted();
    EXPECT_EQ(waiter.get(), std::optional<int>(42));
}

TEST(RunOnMain, AClosureWhoseWaiterGaveUpDoesNotAct) {
    fakes::FakeFramework fw;
    auto acted = std::make_shared<std::atomic<bool>>(false);
    std::thread worker([&fw, acted] {
        EXPECT_FALSE(platform::run_on_main_and_wait(fw, 20ms, [acted] { acted->store(true); }));
    });
    worker.join();  // the waiter is gone, with its stack
    EXPECT_EQ(fw.run_posted(), 1u);
    EXPECT_FALSE(acted->load());
}

TEST(RunOnMain, RefusedPostIsReportedNotWaitedFor) {
    fakes::FakeFramework fw;
    fw.refuse_posts = true;
    bool result = true;
    std::thread worker([&] { result = platform::run_on_main_and_wait(fw, 5s, [] {}); });
    worker.join();
    EXPECT_FALSE(result);
}

TEST(OnceCell, SecondSetKeepsTheFirstValue) {
    platform::OnceCell<int> cell;
    EXPECT_EQ(cell.get(), nullptr);
    EXPECT_TRUE(cell.set(1));
    EXPECT_FALSE(cell.set(2));
    ASSERT_NE(cell.get(), nullptr);
    EXPECT_EQ(*cell.get(), 1);
}

TEST(StateRegistry, RegistersEachTypeOnceAndKeepsOrder) {
    platform::StateRegistry registry;
    EXPECT_EQ(registry.try_get<int>(), nullptr);
    EXPECT_TRUE(registry.manage(std::make_unique<int>(7)));
    EXPECT_FALSE(registry.manage(std::make_unique<int>(8)));
    EXPECT_TRUE(registry.manage(std::make_unique<double>(1.5)));
    EXPECT_EQ(*registry.try_get<int>(), 7);
    auto order = registry.registration_order();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], std::type_index(typeid(int)));
    EXPECT_EQ(order[1], std::type_index(typeid(double)));
}

TEST(StateRegistry, LookupsFromOtherThreadsDuringRegistrationAreSafe) {
    platform::StateRegistry registry;
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load()) {
            if (const long* value = registry.try_get<long>()) {
                EXPECT_EQ(*value, 5);
            }
        }
    });
    registry.manage(std::make_unique<long>(5));
    registry.manage(std::make_unique<short>(1));
    stop.store(true);
    reader.join();
    EXPECT_NE(registry.try_get<long>(), nullptr);
}

TEST(Threads, NamedThreadCarriesItsNameAndStack) {
    std::promise<std::string> name;
    std::promise<std::size_t> stack;
    ASSERT_TRUE(platform::spawn_thread("ptt-key-events", [&] {
        char buffer[16] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name.set_value(buffer);
        pthread_attr_t attr;
        pthread_getattr_np(pthread_self(), &attr);
        std::size_t size = 0;
        pthread_attr_getstacksize(&attr, &size);
        pthread_attr_destroy(&attr);
        stack.set_value(size);
    }, 8 * 1024 * 1024));
    EXPECT_EQ(name.get_future().get(), "ptt-key-events");
    EXPECT_GE(stack.get_future().get(), 8u * 1024 * 1024);
}
