#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace sim {

// The main thread's run loop: tasks posted from any thread and repeating timers on the current
// clock (sim::currentClock). The frame clock is one such timer. On a virtual clock the loop never
// sleeps: it moves the clock straight to the next due timer.
class RunLoop {
public:
    using Task = std::function<void()>;

    // The process's main run loop.
    static RunLoop& main();

    RunLoop() = default;
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Callable from any thread; the task runs on the loop's thread in the next pass, in posting order.
    void post(Task task);

    // Loop thread only. A timer first fires one interval after it is added; a repeating timer
    // that falls behind fires once and is rescheduled from now (no bursts after a stall).
    int addTimer(double intervalSeconds, Task callback, bool repeats = true);
    void removeTimer(int id);
    bool setTimerInterval(int id, double intervalSeconds);
    bool hasTimer(int id) const;
    std::size_t timerCount() const { return _timers.size(); }

    // Runs the posted tasks, then every timer due at the current time. Returns the callbacks run.
    std::size_t runOnce();

    // Runs until stop(). On a real clock it sleeps until the next timer or posted task; on a
    // virtual clock it advances the clock to each next due time. Returns when nothing is left.
    void run();

    // Virtual clock only: advances time by `seconds`, firing timers at their due times in order.
    // On a real clock it runs passes until that much real time has gone by.
    void runFor(double seconds);

    // Callable from any thread.
    void stop();
    bool stopRequested() const;

private:
    struct Timer {
        int id;
        double interval;
        double due;
        bool repeats;
        Task callback;
    };

    std::size_t runPostedTasks();
    std::size_t runDueTimers(double now);
    const Timer* nextTimer() const;

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::vector<Task> _posted;
    bool _stop = false;

    std::vector<Timer> _timers;
    int _nextTimerId = 1;
};

}  // namespace sim
