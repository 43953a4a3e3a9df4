#include "bolt/director/Scheduler.h"

#include <uthash.h>
#include <utlist.h>

#include <cstdlib>
#include <utility>

#include "bolt/director/Timer.h"
#include "bolt/director/script/ScriptHandlerEntry.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/RefArray.h"

namespace bolt {
namespace scheduler_detail {

// A per-frame callback, linked into one of the three priority lists. Entries never move, so a walk
// can hold the next one across a callback.
struct EveryFrameEntry {
    EveryFrameEntry* prev;
    EveryFrameEntry* next;
    std::function<void(float)> callback;
    void* target;
    int priority;
    bool paused;
    bool markedForDeletion;
};

// Finds a target's per-frame entry and the list that holds it.
struct EveryFrameRecord {
    EveryFrameEntry** list;
    EveryFrameEntry* entry;
    void* target;  // key
    UT_hash_handle hh;
};

// The interval timers of one target.
struct TimerSet {
    RefArray* timers;
    void* target;  // key
    ssize_t timerIndex;
    Timer* currentTimer;
    bool currentTimerSalvaged;  // the running timer was unscheduled by its own call; kept alive until it
                                // returns
    bool paused;
    UT_hash_handle hh;
};

// The maps' own allocations end the process when memory runs out, like uthash's.
template <class T>
T* callocOrExit() {
    void* block = std::calloc(1, sizeof(T));
    if (!block) {
        printLog("Scheduler: out of memory");
        std::exit(-1);
    }
    return static_cast<T*>(block);
}

}  // namespace scheduler_detail

Scheduler::Scheduler() {
    _scriptEntries = refArrayNew(20);
    _queuedFunctions.reserve(30);
}

Scheduler::~Scheduler() {
    unscheduleFromPriority(PRIORITY_SYSTEM);
    refArrayFree(_scriptEntries);
}

// ---- per-frame callbacks ----

void Scheduler::addEveryFrameRecord(scheduler_detail::EveryFrameEntry** list,
                                    scheduler_detail::EveryFrameEntry* entry) {
    auto* record = scheduler_detail::callocOrExit<scheduler_detail::EveryFrameRecord>();
    record->list = list;
    record->entry = entry;
    record->target = entry->target;
    HASH_ADD_PTR(_everyFrameByTarget, target, record);
}

void Scheduler::appendToList(scheduler_detail::EveryFrameEntry** list,
                             const std::function<void(float)>& callback, void* target, bool paused) {
    auto* entry = new scheduler_detail::EveryFrameEntry{nullptr, nullptr, callback, target, 0, paused, false};
    DL_APPEND(*list, entry);
    addEveryFrameRecord(list, entry);
}

void Scheduler::insertByPriority(scheduler_detail::EveryFrameEntry** list,
                                 const std::function<void(float)>& callback, void* target, int priority,
                                 bool paused) {
    auto* entry =
        new scheduler_detail::EveryFrameEntry{nullptr, nullptr, callback, target, priority, paused, false};
    scheduler_detail::EveryFrameEntry* element = nullptr;
    bool inserted = false;
    // After every entry of equal priority: first registered, first run.
    DL_FOREACH(*list, element) {
        if (priority < element->priority) {
            DL_PREPEND_ELEM(*list, element, entry);
            inserted = true;
            break;
        }
    }
    if (!inserted) DL_APPEND(*list, entry);
    addEveryFrameRecord(list, entry);
}

void Scheduler::scheduleEveryFrame(const std::function<void(float)>& callback, void* target, int priority,
                                   bool paused) {
    scheduler_detail::EveryFrameRecord* record = nullptr;
    HASH_FIND_PTR(_everyFrameByTarget, &target, record);
    if (record) {
        // During the step the lists must not change shape, so a priority change then is ignored.
        if (record->entry->priority == priority || _updateLocked) {
            record->entry->markedForDeletion = false;
            record->entry->paused = paused;
            return;
        }
        unscheduleEveryFrame(target);
    }

    if (priority == 0)
        appendToList(&_zeroList, callback, target, paused);
    else if (priority < 0)
        insertByPriority(&_negativeList, callback, target, priority, paused);
    else
        insertByPriority(&_positiveList, callback, target, priority, paused);
}

void Scheduler::dropEveryFrameEntry(scheduler_detail::EveryFrameRecord* record) {
    DL_DELETE(*record->list, record->entry);
    delete record->entry;
    HASH_DEL(_everyFrameByTarget, record);
    std::free(record);
}

void Scheduler::unscheduleEveryFrame(void* target) {
    if (!target) return;
    scheduler_detail::EveryFrameRecord* record = nullptr;
    HASH_FIND_PTR(_everyFrameByTarget, &target, record);
    if (!record) return;
    if (_updateLocked) {
        record->entry->markedForDeletion = true;
        _everyFrameRemovalsPending = true;
    } else
        dropEveryFrameEntry(record);
}

// ---- timers ----

void Scheduler::scheduleMemberCallback(SEL_SCHEDULE selector, Ref* target, float interval,
                                       unsigned int repeat, float delay, bool paused) {
    if (!selector || !target) {
        printLog("Scheduler::scheduleMemberCallback: null selector or target ignored");
        return;
    }
    void* key = target;
    scheduler_detail::TimerSet* set = nullptr;
    HASH_FIND_PTR(_timerSetsByTarget, &key, set);
    if (!set) {
        set = scheduler_detail::callocOrExit<scheduler_detail::TimerSet>();
        set->target = key;
        set->paused = paused;
        HASH_ADD_PTR(_timerSetsByTarget, target, set);
    }

    if (!set->timers) {
        set->timers = refArrayNew(10);
    } else {
        for (ssize_t i = 0; i < set->timers->count; ++i) {
            auto* timer = static_cast<TimerTargetSelector*>(set->timers->items[i]);
            if (timer->getSelector() == selector) {
                timer->setInterval(interval);
                return;
            }
        }
        refArrayEnsureExtraCapacity(set->timers, 1);
    }

    auto* timer = new TimerTargetSelector();
    timer->initWithSelector(this, selector, target, interval, repeat, delay);
    refArrayAppend(set->timers, timer);
    timer->release();
}

void Scheduler::scheduleMemberCallback(SEL_SCHEDULE selector, Ref* target, float interval, bool paused) {
    scheduleMemberCallback(selector, target, interval, kRepeatForever, 0.0f, paused);
}

void Scheduler::unscheduleTimerAt(scheduler_detail::TimerSet* set, ssize_t index) {
    Ref* timer = set->timers->items[index];
    if (timer == set->currentTimer && !set->currentTimerSalvaged) {
        timer->retain();
        set->currentTimerSalvaged = true;
    }
    refArrayRemoveAt(set->timers, index, true);
    if (set->timerIndex >= index) --set->timerIndex;

    if (set->timers->count == 0) {
        if (set == _currentTimerSet)
            _currentTimerSetSalvaged = true;
        else
            dropTimerSet(set);
    }
}

void Scheduler::unscheduleMemberCallback(SEL_SCHEDULE selector, Ref* target) {
    if (!selector || !target) return;
    void* key = target;
    scheduler_detail::TimerSet* set = nullptr;
    HASH_FIND_PTR(_timerSetsByTarget, &key, set);
    if (!set) return;
    for (ssize_t i = 0; i < set->timers->count; ++i) {
        if (static_cast<TimerTargetSelector*>(set->timers->items[i])->getSelector() == selector) {
            unscheduleTimerAt(set, i);
            return;
        }
    }
}

bool Scheduler::hasCallbackForKey(const std::string& key, const void* target) const {
    return false;
}

void Scheduler::dropTimerSet(scheduler_detail::TimerSet* set) {
    refArrayFree(set->timers);
    HASH_DEL(_timerSetsByTarget, set);
    std::free(set);
}

void Scheduler::unscheduleTarget(void* target) {
    if (!target) return;
    scheduler_detail::TimerSet* set = nullptr;
    HASH_FIND_PTR(_timerSetsByTarget, &target, set);
    if (set) {
        if (set->currentTimer && !set->currentTimerSalvaged) {
            set->currentTimer->retain();
            set->currentTimerSalvaged = true;
        }
        refArrayRemoveAll(set->timers);
        if (set == _currentTimerSet)
            _currentTimerSetSalvaged = true;
        else
            dropTimerSet(set);
    }
    unscheduleEveryFrame(target);
}

void Scheduler::unscheduleEverything() {
    unscheduleFromPriority(PRIORITY_SYSTEM);
}

void Scheduler::unscheduleFromPriority(int minPriority) {
    scheduler_detail::TimerSet* set = nullptr;
    scheduler_detail::TimerSet* nextSet = nullptr;
    HASH_ITER(hh, _timerSetsByTarget, set, nextSet) {
        unscheduleTarget(set->target);
    }

    scheduler_detail::EveryFrameEntry* entry = nullptr;
    scheduler_detail::EveryFrameEntry* nextEntry = nullptr;
    if (minPriority < 0) {
        DL_FOREACH_SAFE(_negativeList, entry, nextEntry) {
            if (entry->priority >= minPriority) unscheduleEveryFrame(entry->target);
        }
    }
    if (minPriority <= 0) {
        DL_FOREACH_SAFE(_zeroList, entry, nextEntry) {
            unscheduleEveryFrame(entry->target);
        }
    }
    DL_FOREACH_SAFE(_positiveList, entry, nextEntry) {
        if (entry->priority >= minPriority) unscheduleEveryFrame(entry->target);
    }

    refArrayRemoveAll(_scriptEntries);
}

void Scheduler::pauseTargetCallbacks(void* target) {
    scheduler_detail::TimerSet* set = nullptr;
    HASH_FIND_PTR(_timerSetsByTarget, &target, set);
    if (set) set->paused = true;
    scheduler_detail::EveryFrameRecord* record = nullptr;
    HASH_FIND_PTR(_everyFrameByTarget, &target, record);
    if (record) record->entry->paused = true;
}

void Scheduler::resumeTargetCallbacks(void* target) {
    scheduler_detail::TimerSet* set = nullptr;
    HASH_FIND_PTR(_timerSetsByTarget, &target, set);
    if (set) set->paused = false;
    scheduler_detail::EveryFrameRecord* record = nullptr;
    HASH_FIND_PTR(_everyFrameByTarget, &target, record);
    if (record) record->entry->paused = false;
}

// ---- script timers ----

unsigned int Scheduler::scheduleScriptFunc(int handler, float interval, bool paused) {
    SchedulerScriptHandlerEntry* entry = SchedulerScriptHandlerEntry::create(handler, interval, paused);
    if (!entry) {
        printLog("Scheduler::scheduleScriptFunc: could not make the entry for handler %d", handler);
        return 0;
    }
    refArrayAppendWithResize(_scriptEntries, entry);
    return static_cast<unsigned int>(entry->getEntryId());
}

void Scheduler::unscheduleScriptEntry(unsigned int entryId) {
    for (ssize_t i = _scriptEntries->count - 1; i >= 0; --i) {
        auto* entry = static_cast<SchedulerScriptHandlerEntry*>(_scriptEntries->items[i]);
        if (static_cast<unsigned int>(entry->getEntryId()) == entryId) {
            entry->markForDeletion();
            return;
        }
    }
}

void Scheduler::runScriptEntries(float dt) {
    for (ssize_t i = _scriptEntries->count - 1; i >= 0; --i) {
        // A script may have emptied the array (unscheduleEverything) from an earlier callback.
        if (i >= _scriptEntries->count) continue;
        auto* entry = static_cast<SchedulerScriptHandlerEntry*>(_scriptEntries->items[i]);
        if (entry->isMarkedForDeletion()) {
            refArrayRemoveAt(_scriptEntries, i, true);
        } else if (!entry->isPaused()) {
            // The script may drop every entry, this one included, while its timer is running.
            entry->retain();
            entry->getTimer()->update(dt);
            entry->release();
        }
    }
}

// ---- main-thread hand-over ----

void Scheduler::queueMainThreadTask(const std::function<void()>& function) {
    if (!function) {
        printLog("Scheduler::queueMainThreadTask: empty function ignored");
        return;
    }
    std::lock_guard<std::mutex> lock(_queueMutex);
    _queuedFunctions.push_back(function);
}

void Scheduler::runQueuedFunctions() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        if (_queuedFunctions.empty()) return;
        work.swap(_queuedFunctions);
    }
    // Outside the lock, so that the work may queue more (it waits for the next step).
    for (auto& function : work) function();
}

// ---- the step ----

void Scheduler::runFrame(float dt) {
    if (_inFrame) {
        // A script reaches the step as well: a nested one would free the entries this one marked
        // and still walks.
        printLog("Scheduler::runFrame: called while the scheduler runs a frame; the call does nothing");
        return;
    }
    _inFrame = true;
    // A target going in this step may hold the last reference on its scheduler.
    retain();
    _updateLocked = true;
    if (_timeScale != 1.0f) dt *= _timeScale;

    // Per-frame callbacks. Removals only mark entries while locked, so the held next stays valid.
    scheduler_detail::EveryFrameEntry** listHeads[] = {&_negativeList, &_zeroList, &_positiveList};
    for (scheduler_detail::EveryFrameEntry** list : listHeads) {
        scheduler_detail::EveryFrameEntry* next = nullptr;
        for (scheduler_detail::EveryFrameEntry* entry = *list; entry; entry = next) {
            next = entry->next;
            // Entries and their targets lie wherever they were allocated: the entry after next
            // and the next target are asked for while this callback runs (the next entry itself
            // was asked for one callback ago).
            if (next) {
                __builtin_prefetch(next->next);
                __builtin_prefetch(next->target);
            }
            if (!entry->paused && !entry->markedForDeletion) entry->callback(dt);
        }
    }

    // Interval timers, targets in the order they got their first timer.
    for (scheduler_detail::TimerSet* set = _timerSetsByTarget; set;) {
        _currentTimerSet = set;
        _currentTimerSetSalvaged = false;
        if (!set->paused) {
            for (set->timerIndex = 0; set->timerIndex < set->timers->count; ++set->timerIndex) {
                set->currentTimer = static_cast<Timer*>(set->timers->items[set->timerIndex]);
                set->currentTimerSalvaged = false;
                set->currentTimer->update(dt);
                if (set->currentTimerSalvaged) set->currentTimer->release();
                set->currentTimer = nullptr;
            }
        }
        auto* next = static_cast<scheduler_detail::TimerSet*>(set->hh.next);
        if (_currentTimerSetSalvaged && set->timers->count == 0) dropTimerSet(set);
        set = next;
    }

    // Deferred removals; the lists are walked again only when the step marked an entry, as a walk
    // costs a cache miss for each node of the scene that updates every frame.
    for (scheduler_detail::EveryFrameEntry** list : listHeads) {
        if (!_everyFrameRemovalsPending) break;
        scheduler_detail::EveryFrameEntry* entry = nullptr;
        scheduler_detail::EveryFrameEntry* nextEntry = nullptr;
        DL_FOREACH_SAFE(*list, entry, nextEntry) {
            if (!entry->markedForDeletion) continue;
            scheduler_detail::EveryFrameRecord* record = nullptr;
            HASH_FIND_PTR(_everyFrameByTarget, &entry->target, record);
            if (record) dropEveryFrameEntry(record);
        }
    }

    _everyFrameRemovalsPending = false;
    _updateLocked = false;
    _currentTimerSet = nullptr;

    runScriptEntries(dt);
    runQueuedFunctions();
    _inFrame = false;
    release();
}

}  // namespace bolt
