#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bolt/foundation/AsyncTaskPool.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/MainThreadQueue.h"

namespace bolt {
namespace async_task_pool_test {

constexpr auto kWait = std::chrono::seconds(5);

// A latch the test opens; tasks wait on it (bounded) to stay "running" as long as a test needs.
class Gate {
public:
    void open() {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _open = true;
        }
        _cv.notify_all();
    }
    bool wait() {
        std::unique_lock<std::mutex> lock(_mutex);
        return _cv.wait_for(lock, kWait, [this] { return _open; });
    }

private:
    std::mutex _mutex;
    std::condition_variable _cv;
    bool _open = false;
};

// Stands in for the scheduler's queue: collects hand-overs so the test thread can run them as the
// main thread.
class MainQueue {
public:
    void push(std::function<void()> fn) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _pending.push_back(std::move(fn));
        }
        _cv.notify_all();
    }
    // Waits until n hand-overs are pending, then runs them all here. False on time-out.
    bool runWhenPending(size_t n) {
        std::vector<std::function<void()>> batch;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            if (!_cv.wait_for(lock, kWait, [&] { return _pending.size() >= n; })) return false;
            batch.swap(_pending);
        }
        for (auto& fn : batch) fn();
        return true;
    }
    size_t pending() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _pending.size();
    }

private:
    std::mutex _mutex;
    std::condition_variable _cv;
    std::vector<std::function<void()>> _pending;
};

class AsyncTaskPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        mainThread = std::this_thread::get_id();
        setMainThreadQueue([this](std::function<void()> fn) { mainQueue.push(std::move(fn)); });
    }
    void TearDown() override {
        AsyncTaskPool::destroyInstance();
        setMainThreadQueue(nullptr);
    }

    // A callback that records its parameter (a string) and whether it ran on the test thread.
    AsyncTaskPool::TaskCallback recordCallback() {
        return [this](void* param) {
            const std::string* tag = static_cast<const std::string*>(param);
            delivered.push_back(*tag + (std::this_thread::get_id() == mainThread ? "" : " (off main)"));
        };
    }

    std::thread::id mainThread;
    MainQueue mainQueue;
    std::vector<std::string> delivered;  // touched on the test thread only
};

TEST_F(AsyncTaskPoolTest, TasksOfOneKindRunInOrderAndCallbacksReachTheMainThreadWithTheirParameters) {
    std::mutex ranMutex;
    std::vector<std::string> ran;
    std::atomic<bool> ranOnMainThread{false};
    std::string first = "first", second = "second", third = "third";
    auto task = [&](const char* name) {
        return [&, name] {
            if (std::this_thread::get_id() == mainThread) ranOnMainThread = true;
            std::lock_guard<std::mutex> lock(ranMutex);
            ran.push_back(name);
        };
    };
    auto* pool = AsyncTaskPool::getInstance();
    ASSERT_TRUE(pool->enqueue(AsyncTaskPool::TASK_FILE_LOADING, recordCallback(), &first, task("first")));
    ASSERT_TRUE(pool->enqueue(AsyncTaskPool::TASK_FILE_LOADING, recordCallback(), &second, task("second")));
    ASSERT_TRUE(pool->enqueue(AsyncTaskPool::TASK_FILE_LOADING, recordCallback(), &third, task("third")));

    ASSERT_TRUE(mainQueue.runWhenPending(3));
    EXPECT_EQ(delivered, (std::vector<std::string>{"first", "second", "third"}));
    std::lock_guard<std::mutex> lock(ranMutex);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_FALSE(ranOnMainThread);
}

TEST_F(AsyncTaskPoolTest, DifferentKindsRunAtTheSameTime) {
    // The kind 0 task can only finish if the kind 1 task runs while it is still running.
    Gate kindOneRan;
    std::atomic<bool> sawKindOne{false};
    std::string zero = "kind 0", one = "kind 1";
    auto* pool = AsyncTaskPool::getInstance();
    ASSERT_TRUE(pool->enqueue(0, recordCallback(), &zero, [&] { sawKindOne = kindOneRan.wait(); }));
    ASSERT_TRUE(pool->enqueue(1, recordCallback(), &one, [&] { kindOneRan.open(); }));
    ASSERT_TRUE(mainQueue.runWhenPending(2));
    EXPECT_TRUE(sawKindOne);
}

TEST_F(AsyncTaskPoolTest, StopTasksDropsQueuedTasksButTheRunningOneCompletes) {
    Gate started, release;
    std::atomic<bool> queuedRan{false};
    std::atomic<bool> runningFinished{false};
    std::string running = "running", queued = "queued", after = "after stop";
    auto* pool = AsyncTaskPool::getInstance();
    ASSERT_TRUE(pool->enqueue(0, recordCallback(), &running, [&] {
        started.open();
        release.wait();
        runningFinished = true;
    }));
    ASSERT_TRUE(pool->enqueue(0, recordCallback(), &queued, [&] { queuedRan = true; }));
    ASSERT_TRUE(pool->enqueue(0, recordCallback(), &queued, [&] { queuedRan = true; }));
    ASSERT_TRUE(started.wait());

    pool->stopTasks(0);
    release.open();
    // The worker keeps serving; had the queued tasks survived they would run before this one.
    ASSERT_TRUE(pool->enqueue(0, recordCallback(), &after, [] {}));
    ASSERT_TRUE(mainQueue.runWhenPending(2));

    EXPECT_TRUE(runningFinished);
    EXPECT_FALSE(queuedRan);
    EXPECT_EQ(delivered, (std::vector<std::string>{"running", "after stop"}));
}

// Opens a gate when the last copy of the task holding it is destroyed: dropping a queued task
// destroys it without running it, which is the moment a test can let the running task go.
struct OpenOnDestruction {
    explicit OpenOnDestruction(Gate* gate) : gate(gate) {}
    ~OpenOnDestruction() { gate->open(); }
    Gate* gate;
};

TEST_F(AsyncTaskPoolTest, DestroyInstanceWaitsForTheRunningTaskAndDropsTheQueue) {
    Gate started, release;
    std::atomic<bool> runningFinished{false};
    std::atomic<bool> queuedRan{false};
    std::string running = "running", queued = "queued";
    auto* pool = AsyncTaskPool::getInstance();
    ASSERT_TRUE(pool->enqueue(2, recordCallback(), &running, [&] {
        started.open();
        release.wait();
        runningFinished = true;
    }));
    auto dropSignal = std::make_shared<OpenOnDestruction>(&release);
    ASSERT_TRUE(pool->enqueue(2, recordCallback(), &queued, [&queuedRan, dropSignal] { queuedRan = true; }));
    dropSignal.reset();
    ASSERT_TRUE(started.wait());

    // Without the drop, the running task would hold destroyInstance for the gate's whole time-out.
    const auto begin = std::chrono::steady_clock::now();
    AsyncTaskPool::destroyInstance();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, kWait);
    EXPECT_TRUE(runningFinished) << "destroyInstance returned before the running task finished";
    EXPECT_FALSE(queuedRan);

    // The callback handed over before the pool went still runs, after the pool is gone.
    ASSERT_TRUE(mainQueue.runWhenPending(1));
    EXPECT_EQ(delivered, (std::vector<std::string>{"running"}));

    // A later getInstance makes a working pool again.
    std::string again = "again";
    ASSERT_TRUE(AsyncTaskPool::getInstance()->enqueue(2, recordCallback(), &again, [] {}));
    ASSERT_TRUE(mainQueue.runWhenPending(1));
    EXPECT_EQ(delivered, (std::vector<std::string>{"running", "again"}));
}

TEST_F(AsyncTaskPoolTest, ThrowingTaskIsLoggedAndItsCallbackStillRuns) {
    LogCapture log;
    std::string threw = "threw", next = "next";
    auto* pool = AsyncTaskPool::getInstance();
    ASSERT_TRUE(pool->enqueue(0, recordCallback(), &threw, [] { throw std::runtime_error("disk on fire"); }));
    ASSERT_TRUE(pool->enqueue(0, recordCallback(), &next, [] {}));
    ASSERT_TRUE(mainQueue.runWhenPending(2));
    EXPECT_EQ(delivered, (std::vector<std::string>{"threw", "next"}));
    EXPECT_TRUE(log.contains("disk on fire"));
}

TEST_F(AsyncTaskPoolTest, InvalidRequestsAreRefusedWithALogLine) {
    auto* pool = AsyncTaskPool::getInstance();
    std::string tag = "tag";
    struct Case {
        const char* label;
        AsyncTaskPool::TaskKind kind;
        bool withCallback;
        bool withTask;
    };
    const Case cases[] = {
        {"negative kind", -1, true, true},
        {"kind past the last", AsyncTaskPool::KIND_COUNT, true, true},
        {"no callback", 0, false, true},
        {"no task", 0, true, false},
    };
    for (const auto& c : cases) {
        LogCapture log;
        AsyncTaskPool::TaskCallback callback = c.withCallback ? recordCallback() : nullptr;
        AsyncTaskPool::Task task = c.withTask ? AsyncTaskPool::Task([] {}) : nullptr;
        EXPECT_FALSE(pool->enqueue(c.kind, callback, &tag, task)) << c.label;
        EXPECT_TRUE(log.contains("AsyncTaskPool")) << c.label;
    }
    LogCapture log;
    pool->stopTasks(7);
    EXPECT_TRUE(log.contains("AsyncTaskPool"));

    // Nothing refused reached a worker: the next accepted task is the only hand-over.
    std::string ok = "accepted";
    ASSERT_TRUE(pool->enqueue(0, recordCallback(), &ok, [] {}));
    ASSERT_TRUE(mainQueue.runWhenPending(1));
    EXPECT_EQ(delivered, (std::vector<std::string>{"accepted"}));
}

TEST(MainThreadQueueTest, WithoutAQueueHandOversAreRefusedAndLoggedOncePerGap) {
    // Installing a queue ends any gap an earlier test left, so this one starts a fresh gap.
    setMainThreadQueue([](std::function<void()>) {});
    setMainThreadQueue(nullptr);
    int ran = 0;
    {
        LogCapture log;
        EXPECT_FALSE(queueOnMainThread([&] { ++ran; }));
        EXPECT_TRUE(log.contains("no main-thread queue"));
        log.clear();
        EXPECT_FALSE(queueOnMainThread([&] { ++ran; }));
        EXPECT_FALSE(log.contains("no main-thread queue"));
    }

    std::vector<std::function<void()>> queued;
    setMainThreadQueue([&](std::function<void()> fn) { queued.push_back(std::move(fn)); });
    EXPECT_TRUE(queueOnMainThread([&] { ++ran; }));
    EXPECT_FALSE(queueOnMainThread(nullptr));
    ASSERT_EQ(queued.size(), 1u);
    queued.front()();
    EXPECT_EQ(ran, 1);

    // A new gap after a queue was installed is reported again.
    setMainThreadQueue(nullptr);
    LogCapture log;
    EXPECT_FALSE(queueOnMainThread([&] { ++ran; }));
    EXPECT_TRUE(log.contains("no main-thread queue"));
    EXPECT_EQ(ran, 1);
}

// A queue's owner tears it down as soon as the replacement is installed (the director does so with
// its scheduler), while workers keep handing work over.
TEST(MainThreadQueueTest, AReplacedQueueIsNoLongerCalledOnceTheReplacementReturns) {
    constexpr int kWorkers = 3;
    std::atomic<bool> stop{false};
    std::atomic<int> accepted{0};
    // Plain counters: the hook calls one queue at a time, and never a replaced one.
    auto* firstCount = new int(0);
    setMainThreadQueue([firstCount](std::function<void()>) { ++*firstCount; });
    int secondCount = 0;

    std::vector<std::thread> workers;
    for (int t = 0; t < kWorkers; ++t) {
        workers.emplace_back([&] {
            while (!stop.load()) {
                if (queueOnMainThread([] {})) ++accepted;
                std::this_thread::yield();
            }
        });
    }
    auto waitForMore = [&](int more) {
        const int target = accepted.load() + more;
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        while (accepted.load() < target && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return accepted.load() >= target;
    };
    EXPECT_TRUE(waitForMore(500));
    setMainThreadQueue([&secondCount](std::function<void()>) { ++secondCount; });
    const int first = *firstCount;
    delete firstCount;
    EXPECT_TRUE(waitForMore(500));
    stop = true;
    for (auto& w : workers) w.join();
    setMainThreadQueue(nullptr);

    EXPECT_GT(first, 0);
    EXPECT_GT(secondCount, 0);
    EXPECT_EQ(first + secondCount, accepted.load());
}

}  // namespace async_task_pool_test
}  // namespace bolt
