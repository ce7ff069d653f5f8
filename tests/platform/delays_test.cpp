#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/delays.h"

namespace {

using namespace std::chrono_literals;

// The real clock, with short delays: a body runs once, on a thread of its own.
TEST(Delays, BodyRunsOnceOnAnotherThread) {
    std::mutex m;
    std::condition_variable cv;
    int runs = 0;
    std::thread::id ran_on;
    ASSERT_TRUE(platform::run_after(10ms, [&] {
        std::lock_guard lock(m);
        ++runs;
        ran_on = std::this_thread::get_id();
        cv.notify_all();
    }));
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, 30s, [&] { return runs == 1; }));
    EXPECT_NE(ran_on, std::this_thread::get_id());
}

TEST(Delays, ManualClockRunsWhatCameDueInOrder) {
    platform::use_manual_delay_clock();
    std::mutex m;
    std::vector<int> order;
    auto record = [&](int n) {
        return [&, n] {
            std::lock_guard lock(m);
            order.push_back(n);
        };
    };
    platform::run_after(4000ms, record(4));
    platform::run_after(1000ms, record(1));
    platform::run_after(2500ms, record(2));
    platform::advance_delays(999ms);
    EXPECT_TRUE(order.empty());
    platform::advance_delays(1ms);
    EXPECT_EQ(order, std::vector<int>{1});
    platform::advance_delays(3000ms);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 4}));
}

TEST(Delays, StopDropsPendingBodiesAndRefusesNewOnes) {
    platform::use_manual_delay_clock();
    std::atomic<int> runs{0};
    platform::run_after(100ms, [&] { ++runs; });
    platform::stop_delays();
    platform::advance_delays(1000ms);
    EXPECT_EQ(runs.load(), 0);
    EXPECT_FALSE(platform::run_after(0ms, [&] { ++runs; }));
    EXPECT_FALSE(platform::run_unless_stopped([&] { ++runs; }));
    EXPECT_EQ(runs.load(), 0);
}

// A body already running when quitting begins is seen through before stop_delays returns.
TEST(Delays, StopWaitsForARunningBody) {
    std::atomic<bool> started{false}, finished{false};
    platform::run_after(0ms, [&] {
        started = true;
        while (platform::run_unless_stopped([] {})) std::this_thread::yield();  // until quitting began
        std::this_thread::sleep_for(50ms);  // still busy after that
        finished = true;
    });
    while (!started) std::this_thread::yield();
    platform::stop_delays();
    EXPECT_TRUE(finished.load());
}

TEST(Delays, StopFromInsideABodyDoesNotWaitForItself) {
    platform::use_manual_delay_clock();
    std::atomic<bool> after_stop{false};
    platform::run_after(10ms, [&] {
        platform::stop_delays();
        after_stop = true;
    });
    platform::advance_delays(10ms);
    EXPECT_TRUE(after_stop.load());
}

}  // namespace
