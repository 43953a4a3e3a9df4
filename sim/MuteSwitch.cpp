/*
 * Answers mute-switch detections through the main run loop, from one process-wide state behind a
 * mutex. detect() counts the request and posts a task, which later reads the switch and hands the
 * answer to the delegate through injectAnswer().
 */
#include "sim/MuteSwitch.h"

#include <mutex>

#include "sim/RunLoop.h"

namespace sim {

namespace mute_detail {
struct State {
    MuteSwitchDelegate* delegate = nullptr;
    bool muted = false;
    int detections = 0;
    // Answers posted before a reset are dropped: a test's delegate may be gone by then.
    int generation = 0;
};
std::mutex mutex;
State& state() {
    static State s;
    return s;
}
}  // namespace mute_detail

using mute_detail::mutex;
using mute_detail::state;

void MuteSwitch::setDelegate(MuteSwitchDelegate* delegate) {
    std::lock_guard<std::mutex> lock(mutex);
    state().delegate = delegate;
}

MuteSwitchDelegate* MuteSwitch::delegate() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().delegate;
}

void MuteSwitch::detect() {
    int generation = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        state().detections++;
        generation = state().generation;
    }
    RunLoop::main().post([generation] {
        bool muted = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (generation != state().generation) return;
            // Read when the answer is due, not when it was asked for: a switch moved after
            // detect() but before the loop runs shows in the answer.
            muted = state().muted;
        }
        injectAnswer(muted);
    });
}

int MuteSwitch::detections() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().detections;
}

void MuteSwitch::setSwitchMuted(bool muted) {
    std::lock_guard<std::mutex> lock(mutex);
    state().muted = muted;
}

bool MuteSwitch::injectAnswer(bool muted) {
    MuteSwitchDelegate* target = delegate();
    if (!target) return false;
    // Called with the mutex released, since it is not recursive and the delegate may call back
    // into MuteSwitch.
    target->isMuted(muted);
    return true;
}

void MuteSwitch::reset() {
    std::lock_guard<std::mutex> lock(mutex);
    // Carried over and raised, because a fresh State would restart at 0 and could match answers
    // still queued.
    const int generation = state().generation + 1;
    state() = mute_detail::State();
    state().generation = generation;
}

}  // namespace sim
