#pragma once

#include <sys/types.h>

#include <climits>
#include <functional>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "bolt/foundation/Ref.h"

namespace bolt {

struct RefArray;

namespace scheduler_detail {
struct EveryFrameEntry;
struct EveryFrameRecord;
struct TimerSet;
}  // namespace scheduler_detail

// Runs, once per frame on the main thread: per-frame callbacks by priority, the interval timers of
// each target (targets in the order they got their first timer), script timers from the newest to
// the oldest, and last the work other threads queued with queueMainThreadTask.
// Targets are untyped keys: the scheduler does not retain them between calls. While a callback of a
// target that is a Ref runs, the target is held, so a callback that removes its own target (from
// its parent, its last owner) returns into a live object; the target goes when the callback returns.
class Scheduler : public Ref {
public:
    // The action manager's priority; it runs before every other per-frame callback.
    static constexpr int PRIORITY_SYSTEM = INT_MIN;
    static constexpr unsigned int kRepeatForever = 4294967294u;

    Scheduler();
    ~Scheduler() override;

    float getTimeScale() const { return _timeScale; }
    // Multiplies the delta of every callback.
    void setTimeScale(float timeScale) { _timeScale = timeScale; }

    // One step; called by the director with the frame's delta time. Called again while it runs (from
    // a callback), it does nothing but say so in the log.
    void runFrame(float dt);

    // Per-frame callbacks: one per target. Equal priorities run in registration order. A target that
    // is already registered keeps its callback; only its paused flag changes (and its priority,
    // outside the step).
    void scheduleEveryFrame(const std::function<void(float)>& callback, void* target, int priority,
                            bool paused);
    template <class T>
    void scheduleUpdate(T* target, int priority, bool paused) {
        scheduleEveryFrame(
            [target](float dt) {
                HeldTarget<T> hold(target);
                target->update(dt);
            },
            target, priority, paused);
    }
    // During the step the entry is only marked, and freed after the lists were walked.
    void unscheduleEveryFrame(void* target);

    // Interval timers. Scheduling a selector that is already scheduled only changes its interval.
    void scheduleMemberCallback(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat,
                                float delay, bool paused);
    // Repeats for ever, no delay.
    void scheduleMemberCallback(SEL_SCHEDULE selector, Ref* target, float interval, bool paused);
    void unscheduleMemberCallback(SEL_SCHEDULE selector, Ref* target);
    // The timers of this engine carry no string key, so this answers false for all of them.
    bool hasCallbackForKey(const std::string& key, const void* target) const;

    // Every timer and the per-frame callback of one target.
    void unscheduleTarget(void* target);
    void unscheduleEverything();
    // Every target's timers, the per-frame callbacks with priority >= minPriority and every script timer.
    void unscheduleFromPriority(int minPriority);

    void pauseTargetCallbacks(void* target);
    void resumeTargetCallbacks(void* target);

    // Script timers: the entry id is what unscheduleScriptEntry takes (0 when the entry could not be made).
    unsigned int scheduleScriptFunc(int handler, float interval, bool paused);
    // Marks the newest entry with that id; it leaves during the next step.
    void unscheduleScriptEntry(unsigned int entryId);

    // The only hand-over from other threads: safe from any thread. The function runs on the main
    // thread at the end of the next step; an empty function is logged and dropped.
    void queueMainThreadTask(const std::function<void()>& function);

    // Holds a Ref target for the length of one of its callbacks; does nothing for other targets.
    template <class T>
    class HeldTarget {
    public:
        explicit HeldTarget(T* target) : _target(target) {
            if constexpr (std::is_base_of<Ref, T>::value) {
                if (_target) _target->retain();
            }
        }
        ~HeldTarget() {
            if constexpr (std::is_base_of<Ref, T>::value) {
                if (_target) _target->release();
            }
        }
        HeldTarget(const HeldTarget&) = delete;
        HeldTarget& operator=(const HeldTarget&) = delete;

    private:
        T* _target;
    };

private:
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    void insertByPriority(scheduler_detail::EveryFrameEntry** list,
                          const std::function<void(float)>& callback, void* target, int priority,
                          bool paused);
    void appendToList(scheduler_detail::EveryFrameEntry** list, const std::function<void(float)>& callback,
                      void* target, bool paused);
    void dropEveryFrameEntry(scheduler_detail::EveryFrameRecord* record);
    void dropTimerSet(scheduler_detail::TimerSet* set);
    void unscheduleTimerAt(scheduler_detail::TimerSet* set, ssize_t index);
    void addEveryFrameRecord(scheduler_detail::EveryFrameEntry** list,
                             scheduler_detail::EveryFrameEntry* entry);
    void runScriptEntries(float dt);
    void runQueuedFunctions();

    float _timeScale = 1.0f;
    scheduler_detail::EveryFrameEntry* _negativeList = nullptr;
    scheduler_detail::EveryFrameEntry* _zeroList = nullptr;
    scheduler_detail::EveryFrameEntry* _positiveList = nullptr;
    scheduler_detail::EveryFrameRecord* _everyFrameByTarget = nullptr;
    scheduler_detail::TimerSet* _timerSetsByTarget = nullptr;
    scheduler_detail::TimerSet* _currentTimerSet = nullptr;
    bool _currentTimerSetSalvaged = false;
    bool _updateLocked = false;
    bool _inFrame = false;  // runFrame is running, up to its queued work
    bool _everyFrameRemovalsPending = false;  // an entry was marked for deletion during the step
    RefArray* _scriptEntries = nullptr;

    std::mutex _queueMutex;
    std::vector<std::function<void()>> _queuedFunctions;
};

}  // namespace bolt
