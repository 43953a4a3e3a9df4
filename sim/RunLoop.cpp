/*
 * Drives posted tasks and timers through a shared sequence: posted tasks first, then due timers,
 * then a sleep or, on a virtual clock, a jump to the next due time. The mutex guards the task
 * queue and the stop flag, and the condition variable cuts a sleep short when either changes. The
 * timer list has no lock, so it belongs to the loop's thread. Callbacks run with the mutex
 * released, which lets them post, stop or change timers.
 */
#include "sim/RunLoop.h"

#include <algorithm>
#include <chrono>

#include "sim/Clock.h"

namespace sim {

RunLoop& RunLoop::main() {
    static RunLoop loop;
    return loop;
}

void RunLoop::post(Task task) {
    if (!task) return;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _posted.push_back(std::move(task));
    }
    _wake.notify_one();
}

int RunLoop::addTimer(double intervalSeconds, Task callback, bool repeats) {
    if (intervalSeconds < 0) intervalSeconds = 0;
    const int id = _nextTimerId++;
    _timers.push_back(
        {id, intervalSeconds, currentClock().now() + intervalSeconds, repeats, std::move(callback)});
    return id;
}

void RunLoop::removeTimer(int id) {
    _timers.erase(std::remove_if(_timers.begin(), _timers.end(), [id](const Timer& t) { return t.id == id; }),
                  _timers.end());
}

bool RunLoop::setTimerInterval(int id, double intervalSeconds) {
    for (auto& t : _timers) {
        if (t.id == id) {
            if (intervalSeconds < 0) intervalSeconds = 0;
            // Keeps the moment the current interval began: a timer armed at 10 with interval 2 is
            // due at 12, and changing it to 5 makes it due at 15, not five seconds from now.
            t.due = t.due - t.interval + intervalSeconds;
            t.interval = intervalSeconds;
            return true;
        }
    }
    return false;
}

bool RunLoop::hasTimer(int id) const {
    return std::any_of(_timers.begin(), _timers.end(), [id](const Timer& t) { return t.id == id; });
}

std::size_t RunLoop::runPostedTasks() {
    std::vector<Task> tasks;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Takes the whole queue in one step, so the lock is free while tasks run. A task posted by
        // one of them lands in the new queue and waits for the next pass.
        tasks.swap(_posted);
    }
    for (auto& task : tasks) task();
    return tasks.size();
}

std::size_t RunLoop::runDueTimers(double now) {
    // Collect ids first: callbacks may add or remove timers.
    std::vector<int> due;
    for (const auto& t : _timers)
        if (t.due <= now) due.push_back(t.id);
    std::size_t ran = 0;
    for (int id : due) {
        auto it = std::find_if(_timers.begin(), _timers.end(), [id](const Timer& t) { return t.id == id; });
        // An earlier callback in this pass may have removed the timer.
        if (it == _timers.end()) continue;
        Task callback = it->callback;  // the timer may be removed by its own callback
        if (it->repeats) {
            it->due += it->interval;
            // Due at 5 with interval 1: run at 5.2 it is next due at 6, keeping its rhythm; run at
            // 7.5, 6 has already passed, so it moves to 8.5.
            if (it->due <= now || it->interval <= 0) it->due = now + it->interval;
        } else {
            _timers.erase(it);
        }
        if (callback) callback();
        ++ran;
    }
    return ran;
}

std::size_t RunLoop::runOnce() {
    std::size_t ran = runPostedTasks();
    ran += runDueTimers(currentClock().now());
    return ran;
}

// The pointer leads into _timers, so adding or removing a timer can invalidate it; fetch it again
// after running callbacks.
const RunLoop::Timer* RunLoop::nextTimer() const {
    const Timer* next = nullptr;
    for (const auto& t : _timers)
        if (!next || t.due < next->due) next = &t;
    return next;
}

bool RunLoop::stopRequested() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _stop;
}

void RunLoop::stop() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stop = true;
    }
    _wake.notify_one();
}

void RunLoop::run() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Clears a stop left from before, so only a stop() made after this point ends the run.
        _stop = false;
    }
    Clock& clock = currentClock();
    while (!stopRequested()) {
        runPostedTasks();
        if (stopRequested()) break;
        const Timer* next = nextTimer();
        if (clock.isVirtual()) {
            if (!next) {
                std::lock_guard<std::mutex> lock(_mutex);
                if (_posted.empty()) break;  // nothing can ever happen again
                continue;
            }
            static_cast<VirtualClock&>(clock).setNow(next->due);
            runDueTimers(clock.now());
            continue;
        }
        const double now = clock.now();
        if (next && next->due <= now) {
            runDueTimers(now);
            continue;
        }
        std::unique_lock<std::mutex> lock(_mutex);
        // A task posted or a stop made since the checks above has already sent its notification;
        // sleeping now would miss it.
        if (!_posted.empty() || _stop) continue;
        if (next) {
            _wake.wait_for(lock, std::chrono::duration<double>(next->due - now));
        } else {
            _wake.wait(lock);
        }
    }
}

void RunLoop::runFor(double seconds) {
    Clock& clock = currentClock();
    const double end = clock.now() + (seconds > 0 ? seconds : 0);
    if (clock.isVirtual()) {
        auto& vclock = static_cast<VirtualClock&>(clock);
        for (;;) {
            runPostedTasks();
            const Timer* next = nextTimer();
            if (!next || next->due > end) break;
            vclock.setNow(next->due);
            runDueTimers(vclock.now());
        }
        // Time ends exactly at `end`, even when the last timer fired earlier or none fired.
        vclock.setNow(end);
        runPostedTasks();
        return;
    }
    while (clock.now() < end) {
        runOnce();
        const Timer* next = nextTimer();
        double wait = end - clock.now();
        if (next) wait = std::min(wait, next->due - clock.now());
        if (wait > 0) {
            std::unique_lock<std::mutex> lock(_mutex);
            if (_posted.empty()) _wake.wait_for(lock, std::chrono::duration<double>(wait));
        }
    }
    // Picks up what came due during the last wait, and gives a zero length one pass.
    runOnce();
}

}  // namespace sim
