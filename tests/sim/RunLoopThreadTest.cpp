#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "sim/Clock.h"
#include "sim/RunLoop.h"

namespace sim_run_loop_thread_test {

// On the real clock the loop sleeps between passes; posts and a stop from other threads must wake
// it, and every task runs on the loop's thread in its poster's order.
TEST(RunLoopThreads, PostsAndStopFromOtherThreadsWakeASleepingLoop) {
    sim::setCurrentClock(nullptr);
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    sim::RunLoop loop;
    const std::thread::id loopThread = std::this_thread::get_id();
    std::vector<std::vector<int>> ran(kThreads);  // touched on the loop's thread only
    bool allOnLoopThread = true;
    // Bounds the test if a wake-up is lost; the loop would otherwise sleep until this fires.
    bool timedOut = false;
    loop.addTimer(
        10.0,
        [&] {
            timedOut = true;
            loop.stop();
        },
        false);

    // run() starts by clearing any earlier stop, so the workers stop the loop only once it runs.
    std::atomic<bool> running{false};
    loop.post([&] { running = true; });
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                loop.post([&, t, i] {
                    ran[t].push_back(i);
                    allOnLoopThread = allOnLoopThread && std::this_thread::get_id() == loopThread;
                });
            }
            if (++finished < kThreads) return;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!running.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
            loop.stop();
        });
    }
    loop.run();
    for (auto& w : workers) w.join();
    EXPECT_FALSE(timedOut) << "the loop missed the stop";
    EXPECT_TRUE(loop.stopRequested());
    // A stop may overtake tasks posted just before it; the next pass runs them.
    loop.runOnce();

    EXPECT_TRUE(allOnLoopThread);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(ran[t].size(), std::size_t(kEach)) << "thread " << t;
        for (int i = 0; i < kEach; ++i) ASSERT_EQ(ran[t][i], i) << "thread " << t;
    }
}

}  // namespace sim_run_loop_thread_test
