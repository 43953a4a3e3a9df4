/*
 * Steps a real Scheduler by hand with runFrame and checks what fires, in which order and with what
 * elapsed time. Callbacks and member timers append to one journal, so order across them can be
 * compared as a single list; script timers report to the fake engine. Timers spend their first
 * step starting their clocks, which is why many tests run a step before the one they look at. Much
 * of the suite has callbacks that change the scheduler during its own step, by removing
 * themselves, a neighbour, their target or the scheduler.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bolt/director/Scheduler.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/WeakRef.h"
#include "tests/director/FakeScriptEngine.h"

namespace bolt {
namespace scheduler_test {

using fake_engine::FakeScriptEngine;
using Journal = std::vector<std::string>;

// A timer target that writes each call into the test's journal.
class Probe : public Ref {
public:
    Probe(std::string name, Journal* journal) : name(std::move(name)), _journal(journal) {}
    // Leaves elapsedSeen alone, so that list holds member timer calls only.
    void update(float) { _journal->push_back(name + ".update"); }
    void tick(float elapsed) { call("tick", elapsed); }
    void tick2(float elapsed) { call("tick2", elapsed); }
    void tick3(float elapsed) { call("tick3", elapsed); }

    std::string name;
    std::vector<float> elapsedSeen;
    // Runs last in each timer call, after the journal entry, and lets a test act on the scheduler
    // from inside its step.
    std::function<void(const std::string&)> onCall;

private:
    void call(const std::string& selector, float elapsed) {
        _journal->push_back(name + "." + selector);
        elapsedSeen.push_back(elapsed);
        if (onCall) onCall(selector);
    }
    Journal* _journal;
};

// Converts a Probe member pointer to one on the base class. Calling through it is valid only for a
// target that really is a Probe.
const SEL_SCHEDULE kTick = static_cast<SEL_SCHEDULE>(&Probe::tick);
const SEL_SCHEDULE kTick2 = static_cast<SEL_SCHEDULE>(&Probe::tick2);
const SEL_SCHEDULE kTick3 = static_cast<SEL_SCHEDULE>(&Probe::tick3);

class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = new FakeScriptEngine();
        ScriptEngineRegistry::getInstance()->setEngine(engine);
    }
    void TearDown() override {
        // The scheduler goes first, while its targets still exist; it is null when a test has
        // already let it go. The engine's registry goes last, because script timers dropped by the
        // scheduler or the pool hand their handlers back to the engine.
        if (scheduler) scheduler->release();
        for (Probe* p : probes) p->release();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineRegistry::destroyInstance();
    }
    Probe* probe(const std::string& name) {
        // The list keeps the reference from new until TearDown, so a test can use a probe after
        // the scheduler has dropped it.
        probes.push_back(new Probe(name, &journal));
        return probes.back();
    }
    // A per-frame callback that journals its name under a key of its own.
    void everyFrame(const std::string& name, int priority, bool paused = false) {
        // Only the address serves as the key. Each char has its own allocation, so the key stays
        // the same when the vector grows.
        keys.push_back(std::make_unique<char>());
        scheduler->scheduleEveryFrame([this, name](float) { journal.push_back(name); }, keys.back().get(),
                                      priority, paused);
    }
    // One step per delta; answers the steps at which the probe's tick fired.
    std::vector<std::pair<int, float>> fires(Probe* p, const std::vector<float>& deltas) {
        std::vector<std::pair<int, float>> out;
        for (size_t step = 0; step < deltas.size(); ++step) {
            // Remembering the size before the step attributes each new entry to it; two calls in
            // one step would give two pairs with the same step number.
            const size_t before = p->elapsedSeen.size();
            scheduler->runFrame(deltas[step]);
            for (size_t i = before; i < p->elapsedSeen.size(); ++i)
                out.emplace_back(static_cast<int>(step), p->elapsedSeen[i]);
        }
        return out;
    }

    // Made with the fixture and owned through this one reference; a test that releases it must
    // also clear or replace the pointer.
    Scheduler* scheduler = new Scheduler();
    FakeScriptEngine* engine = nullptr;
    Journal journal;
    std::vector<Probe*> probes;
    std::vector<std::unique_ptr<char>> keys;
};

TEST_F(SchedulerTest, EveryFrameCallbacksRunByPriorityThenRegistrationOrder) {
    everyFrame("zero-a", 0);
    everyFrame("pos3-a", 3);
    everyFrame("neg5-a", -5);
    everyFrame("zero-b", 0);
    everyFrame("system", Scheduler::PRIORITY_SYSTEM);
    everyFrame("pos3-b", 3);
    everyFrame("neg5-b", -5);
    everyFrame("pos1", 1);
    everyFrame("neg1", -1);
    scheduler->runFrame(0.5f);
    // Lower priorities run first, so -5 comes before -1, 0, 1 and 3, and equal priorities keep the
    // order in which they were registered.
    EXPECT_EQ(journal, (Journal{"system", "neg5-a", "neg5-b", "neg1", "zero-a", "zero-b", "pos1", "pos3-a",
                                "pos3-b"}));
}

TEST_F(SchedulerTest, CallbacksRemovedDuringTheStepStopAtOnceAndAreFreedAfterTheWalk) {
    // Writes to the journal when the last copy of the callback holding it is destroyed, which
    // makes the moment of freeing visible.
    struct Guard {
        Journal* journal;
        ~Guard() { journal->push_back("a freed"); }
    };
    char a, b, c;
    scheduler->scheduleEveryFrame(
        [this, &b](float) {
            journal.push_back("c");
            scheduler->unscheduleEveryFrame(&b);  // the entry this walk goes to next
        },
        &c, 0, false);
    scheduler->scheduleEveryFrame([this](float) { journal.push_back("b"); }, &b, 0, false);
    {
        // The inner scope drops the test's own reference, leaving the scheduled callback as the
        // only owner of the guard.
        std::shared_ptr<Guard> guard(new Guard{&journal});
        scheduler->scheduleEveryFrame(
            [this, guard, &a](float) {
                journal.push_back("a");
                scheduler->unscheduleEveryFrame(&a);  // itself
                journal.push_back("a done");          // its captures are still alive
            },
            &a, 0, false);
    }
    scheduler->runFrame(0.1f);
    scheduler->runFrame(0.1f);
    // The first step gives the first four entries and the second only the last "c". "a freed"
    // after "a done" shows that the callback was not destroyed while running, and before the
    // second "c" that it did not outlive its step for long.
    EXPECT_EQ(journal, (Journal{"c", "a", "a done", "a freed", "c"}));
}

// A script reaches the step too: a callback that asks for a step of its own gets none, since the
// inner step would free the entries the outer one marked and is still walking.
TEST_F(SchedulerTest, AStepAskedForDuringTheStepDoesNothing) {
    LogCapture log;
    char a, b, c;
    scheduler->scheduleEveryFrame(
        [this, &b](float) {
            journal.push_back("a");
            scheduler->unscheduleEveryFrame(&b);
            scheduler->runFrame(0.1f);
        },
        &a, 0, false);
    scheduler->scheduleEveryFrame([this](float) { journal.push_back("b"); }, &b, 0, false);
    scheduler->scheduleEveryFrame([this](float) { journal.push_back("c"); }, &c, 0, false);
    scheduler->runFrame(0.1f);
    // An inner step that ran would have added a "c" of its own; b was removed before its turn and
    // stays silent.
    EXPECT_EQ(journal, (Journal{"a", "c"}));
    EXPECT_TRUE(log.contains("Scheduler::runFrame: called while")) << log.text();
}

// A callback may drop the last reference to the scheduler (its node held it, and goes): the step
// finishes, and the scheduler goes after it.
TEST_F(SchedulerTest, ACallbackThatLetsTheSchedulerGoFinishesTheStep) {
    char a, b;
    scheduler->scheduleEveryFrame(
        [this](float) {
            journal.push_back("a");
            // The pointer is cleared before the release, so TearDown does not release the
            // scheduler a second time.
            std::exchange(scheduler, nullptr)->release();
        },
        &a, 0, false);
    scheduler->scheduleEveryFrame([this](float) { journal.push_back("b"); }, &b, 0, false);
    // Watches the scheduler without keeping it alive, so it can tell that the release really was
    // the last one once the step is over.
    WeakRef<Scheduler> alive(scheduler);
    scheduler->runFrame(0.1f);
    EXPECT_EQ(journal, (Journal{"a", "b"}));
    EXPECT_FALSE(alive);
}

TEST_F(SchedulerTest, ReregistrationKeepsTheCallbackAndMovesOnlyOutsideTheStep) {
    char a, b;
    scheduler->scheduleEveryFrame([this](float) { journal.push_back("a"); }, &a, 0, false);
    scheduler->scheduleEveryFrame([this](float) { journal.push_back("b"); }, &b, 0, false);
    // Same priority: only the paused flag is taken.
    scheduler->scheduleEveryFrame([this](float) { journal.push_back("a2"); }, &a, 0, true);
    scheduler->runFrame(0.1f);
    EXPECT_EQ(journal, (Journal{"b"}));
    // Unpauses the target, yet the next step journals "a" and not "a3": with the priority
    // unchanged, the callback passed in is dropped.
    scheduler->scheduleEveryFrame([this](float) { journal.push_back("a3"); }, &a, 0, false);
    scheduler->runFrame(0.1f);
    EXPECT_EQ(journal, (Journal{"b", "a", "b"}));

    // A new priority outside the step moves the target.
    journal.clear();
    scheduler->scheduleEveryFrame([this](float) { journal.push_back("a4"); }, &a, 5, false);
    scheduler->runFrame(0.1f);
    // A move does take the new callback, unlike a repeat at the same priority, and priority 5 puts
    // it behind b.
    EXPECT_EQ(journal, (Journal{"b", "a4"}));

    // During the step the request is ignored, so the order stays.
    journal.clear();
    scheduler->unscheduleEveryFrame(&b);
    scheduler->scheduleEveryFrame(
        [this, &a](float) {
            journal.push_back("b");
            // Had this been accepted, the empty callback would have replaced the one writing "a4".
            // The second step shows that the request is not merely put off.
            scheduler->scheduleEveryFrame([](float) {}, &a, -5, false);
        },
        &b, 0, false);
    scheduler->runFrame(0.1f);
    scheduler->runFrame(0.1f);
    EXPECT_EQ(journal, (Journal{"b", "a4", "b", "a4"}));
}

struct FiringCase {
    const char* name;
    float interval;
    // Firings after the first one: 2 means three in all, 0 means one.
    unsigned int repeat;
    float delay;
    float timeScale;
    std::vector<float> deltas;
    std::vector<std::pair<int, float>> fires;  // (step, elapsed handed to the callback)
};

TEST_F(SchedulerTest, TimersFireByIntervalRepeatAndDelay) {
    const unsigned int forever = Scheduler::kRepeatForever;
    // In the delay case the clock reads 1.5 and then 2.5, firing at step 2 with 2.5; the 0.5
    // beyond the delay is kept, so 0.5 more makes the next second at step 3. In the stall case
    // nothing is kept: 5 s fires once with 5, and a full second must pass before the next firing.
    // With time scale 0.5 each 0.5 s frame counts as 0.25, so four are needed.
    const std::vector<FiringCase> cases = {
        {"interval 0 fires from the second step on",
         0,
         forever,
         0,
         1,
         {0.25f, 0.25f, 0.25f},
         {{1, 0.25f}, {2, 0.25f}}},
        {"repeat 2 fires three times, then is gone",
         1,
         2,
         0,
         1,
         {0, .5f, .5f, .5f, .5f, .5f, .5f, .5f, .5f, .5f},
         {{2, 1}, {4, 1}, {6, 1}}},
        {"repeat 0 with delay fires once after the delay",
         1,
         0,
         0.5f,
         1,
         {0, .25f, .25f, .25f, .25f, 1, 1},
         {{2, .5f}}},
        {"delay 2 then every second, carrying the excess",
         1,
         forever,
         2,
         1,
         {0, 1.5f, 1, .5f, 1, .25f},
         {{2, 2.5f}, {3, 1}, {4, 1}}},
        {"a 5 s stall fires once", 1, forever, 0, 1, {0, 5, .5f, .5f}, {{1, 5}, {3, 1}}},
        {"time scale 0.5 needs 2 s of frames", 1, forever, 0, 0.5f, {0, .5f, .5f, .5f, .5f}, {{4, 1}}},
    };
    for (const FiringCase& k : cases) {
        SCOPED_TRACE(k.name);
        // A new scheduler for each case, as timers that repeat forever and the time scale would
        // carry over into the next one.
        scheduler->release();
        scheduler = new Scheduler();
        scheduler->setTimeScale(k.timeScale);
        Probe* p = probe(k.name);
        scheduler->scheduleMemberCallback(kTick, p, k.interval, k.repeat, k.delay, false);
        EXPECT_EQ(fires(p, k.deltas), k.fires);
    }
}

TEST_F(SchedulerTest, SchedulingAScheduledSelectorAgainChangesOnlyItsInterval) {
    Probe* p = probe("p");
    scheduler->scheduleMemberCallback(kTick, p, 1, 1, 0, false);
    // If the delay of 2 were taken as well, nothing could fire before the last of the steps below.
    scheduler->scheduleMemberCallback(kTick, p, 0.5f, Scheduler::kRepeatForever, 2, false);
    // Interval 0.5, but still repeat 1 and no delay: two firings, then gone.
    EXPECT_EQ(fires(p, {0, .5f, .5f, .5f, .5f}), (std::vector<std::pair<int, float>>{{1, .5f}, {2, .5f}}));
}

TEST_F(SchedulerTest, TimerUnschedulingItselfLetsTheRestOfItsSetRun) {
    Probe* p = probe("p");
    p->onCall = [this, p](const std::string& selector) {
        if (selector == "tick") scheduler->unscheduleMemberCallback(kTick, p);
    };
    scheduler->scheduleMemberCallback(kTick, p, 0, false);
    scheduler->scheduleMemberCallback(kTick2, p, 0, false);
    scheduler->scheduleMemberCallback(kTick3, p, 0, false);
    scheduler->runFrame(0.1f);
    scheduler->runFrame(0.1f);
    scheduler->runFrame(0.1f);
    // The second step still runs tick2, though tick has just removed itself in front of it; a walk
    // that lost its place would skip it. The third step runs the remaining two.
    EXPECT_EQ(journal, (Journal{"p.tick", "p.tick2", "p.tick3", "p.tick2", "p.tick3"}));
}

TEST_F(SchedulerTest, TimerUnschedulingItsOwnTargetFinishesItsCallAndTheSetIsDropped) {
    Probe* a = probe("a");
    Probe* b = probe("b");
    // Called from tick and not from update, so the first step passes untouched and the target is
    // removed in the second. tick2, next in the same set, must then not run, while b's set still
    // does.
    a->onCall = [this, a](const std::string&) { scheduler->unscheduleTarget(a); };
    scheduler->scheduleUpdate(a, 0, false);
    scheduler->scheduleMemberCallback(kTick, a, 0, false);
    scheduler->scheduleMemberCallback(kTick2, a, 0, false);
    scheduler->scheduleMemberCallback(kTick, b, 0, false);
    scheduler->runFrame(0.1f);  // timers start their clocks
    scheduler->runFrame(0.1f);
    scheduler->runFrame(0.1f);
    EXPECT_EQ(journal, (Journal{"a.update", "a.update", "a.tick", "b.tick", "b.tick"}));

    // The target can be scheduled afresh.
    journal.clear();
    a->onCall = nullptr;
    scheduler->scheduleMemberCallback(kTick2, a, 0, false);
    scheduler->runFrame(0.1f);
    scheduler->runFrame(0.1f);
    EXPECT_EQ(journal, (Journal{"b.tick", "b.tick", "a.tick2"}));  // a new set runs after the older ones
}

// A target whose own callback lets go of the last reference to it, as a node does that removes
// itself from its parent; like a node, it takes itself off the scheduler when it goes.
class SelfDropper : public Ref {
public:
    // Starts with the one reference that drop() gives up. The scheduler is held as a plain pointer
    // and used by the destructor, so it must outlive the target.
    SelfDropper(Scheduler* scheduler, bool* destroyed, Journal* journal)
        : _scheduler(scheduler), _destroyed(destroyed), _journal(journal) {}
    ~SelfDropper() override {
        _scheduler->unscheduleTarget(this);
        *_destroyed = true;
    }
    void update(float) { drop(); }
    void tick(float) { drop(); }

private:
    void drop() {
        // Copied to locals because the object may be gone after release(), and reading a member
        // then would touch freed memory.
        bool* destroyed = _destroyed;
        Journal* journal = _journal;
        release();
        // What a callback does after the removal (reading its own state) needs a live object.
        journal->push_back(*destroyed ? "gone during its call" : "alive during its call");
    }
    Scheduler* _scheduler;
    bool* _destroyed;
    Journal* _journal;
};

TEST_F(SchedulerTest, ACallbackThatDropsItsOwnTargetReturnsIntoALiveTarget) {
    for (const bool perFrame : {true, false}) {
        SCOPED_TRACE(perFrame ? "per-frame update" : "member timer");
        journal.clear();
        bool destroyed = false;
        // Not added to probes: its only reference is given up in the callback, and TearDown would
        // release it again.
        auto* target = new SelfDropper(scheduler, &destroyed, &journal);
        if (perFrame) {
            scheduler->scheduleUpdate(target, 0, false);
        } else {
            scheduler->scheduleMemberCallback(static_cast<SEL_SCHEDULE>(&SelfDropper::tick), target, 0,
                                              false);
            scheduler->runFrame(0.1f);  // the timer starts its clock
        }
        scheduler->runFrame(0.1f);
        EXPECT_EQ(journal, (Journal{"alive during its call"}));
        EXPECT_TRUE(destroyed);  // gone once its call returned
        scheduler->runFrame(0.1f);
        // The journal has not grown, so the destroyed target is not called again.
        EXPECT_EQ(journal.size(), 1u);
    }
}

TEST_F(SchedulerTest, PausedTargetsSkipTheirTimersAndPerFrameCallback) {
    Probe* a = probe("a");
    Probe* late = probe("late");
    scheduler->scheduleUpdate(a, 0, false);
    scheduler->scheduleMemberCallback(kTick, a, 0, false);
    scheduler->scheduleMemberCallback(kTick, late, 0, true);  // its set is made paused
    scheduler->runFrame(0.1f);
    // Pausing keeps the timer's clock: a.tick fires in the first step after the resume, without a
    // new starting step.
    scheduler->pauseTargetCallbacks(a);
    scheduler->runFrame(0.1f);
    EXPECT_EQ(journal, (Journal{"a.update"}));
    scheduler->resumeTargetCallbacks(a);
    scheduler->resumeTargetCallbacks(late);
    scheduler->runFrame(0.1f);  // late's clock starts now
    scheduler->runFrame(0.1f);
    EXPECT_EQ(journal, (Journal{"a.update", "a.update", "a.tick", "a.update", "a.tick", "late.tick"}));
}

TEST_F(SchedulerTest, UnscheduleFromPriorityKeepsOnlyLowerPerFrameCallbacks) {
    everyFrame("system", Scheduler::PRIORITY_SYSTEM);
    everyFrame("neg5", -5);
    everyFrame("zero", 0);
    everyFrame("pos3", 3);
    Probe* p = probe("p");
    scheduler->scheduleMemberCallback(kTick, p, 0, false);
    scheduler->scheduleScriptFunc(42, 0, false);
    // A new script timer is also held by the pool. Without this clear, that reference would keep
    // it, and its handler 42, beyond the unschedule below.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    scheduler->runFrame(0.1f);

    journal.clear();
    // Member and script timers count as priority 0 here, so they go along with the callbacks at 0
    // and 3. The handler is given back at once, before another step.
    scheduler->unscheduleFromPriority(0);
    EXPECT_EQ(engine->released, std::vector<int>{42});
    scheduler->runFrame(0.1f);
    EXPECT_EQ(journal, (Journal{"system", "neg5"}));
    EXPECT_TRUE(engine->received.empty());

    journal.clear();
    // Takes the system callback too, which the call above had spared.
    scheduler->unscheduleEverything();
    scheduler->runFrame(0.1f);
    EXPECT_TRUE(journal.empty());
}

TEST_F(SchedulerTest, ScriptTimersSendScheduleEventsNewestFirstUntilUnscheduled) {
    const unsigned int slow = scheduler->scheduleScriptFunc(7, 0.5f, false);
    const unsigned int fast = scheduler->scheduleScriptFunc(9, 0, false);
    scheduler->scheduleScriptFunc(11, 0, true);  // paused: never fires
    EXPECT_EQ(fast, slow + 1);
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();  // the scheduler holds them now

    scheduler->runFrame(0.25f);  // clocks start
    scheduler->runFrame(0.25f);
    scheduler->runFrame(0.25f);
    std::vector<std::pair<int, float>> seen;
    for (const auto& r : engine->received) {
        EXPECT_EQ(r.kind, kScriptEventSchedule);
        EXPECT_EQ(r.node, nullptr);
        seen.emplace_back(r.handler, r.elapsed);
    }
    // Handler 9 fires at each step after the first. Handler 7 reaches 0.25 and then 0.5, so it
    // joins in the third step, behind 9 because 9 was added later.
    EXPECT_EQ(seen, (std::vector<std::pair<int, float>>{{9, .25f}, {9, .25f}, {7, .5f}}));

    engine->received.clear();
    scheduler->unscheduleScriptEntry(fast);
    scheduler->unscheduleScriptEntry(12345);  // matches nothing
    EXPECT_TRUE(engine->released.empty());    // only marked until the next step
    scheduler->runFrame(0.5f);
    EXPECT_EQ(engine->released, std::vector<int>{9});
    ASSERT_EQ(engine->received.size(), 1u);
    EXPECT_EQ(engine->received[0].handler, 7);

    // Destroying the scheduler gives back the handlers it still holds, including the paused one.
    // The order of that is not part of the test, hence the sort.
    scheduler->release();
    scheduler = nullptr;
    std::sort(engine->released.begin(), engine->released.end());
    EXPECT_EQ(engine->released, (std::vector<int>{7, 9, 11}));  // each handler exactly once
}

TEST_F(SchedulerTest, ScriptTimerClearingEverythingFromItsEventIsSafe) {
    scheduler->scheduleScriptFunc(1, 0, false);
    scheduler->scheduleScriptFunc(2, 0, false);
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    // The newest timer, 2, fires first and clears the list that is being walked. Timer 1 is
    // therefore never sent, yet both handlers are back by the end of that step.
    engine->onEvent = [this](const FakeScriptEngine::Received&) { scheduler->unscheduleEverything(); };
    scheduler->runFrame(0.1f);
    scheduler->runFrame(0.1f);
    ASSERT_EQ(engine->received.size(), 1u);
    EXPECT_EQ(engine->received[0].handler, 2);
    std::sort(engine->released.begin(), engine->released.end());
    EXPECT_EQ(engine->released, (std::vector<int>{1, 2}));
}

TEST_F(SchedulerTest, StepRunsCallbacksTimersScriptTimersThenQueuedWork) {
    Probe* p = probe("p");
    scheduler->scheduleUpdate(p, 0, false);
    scheduler->scheduleMemberCallback(kTick, p, 0, false);
    scheduler->scheduleScriptFunc(5, 0, false);
    scheduler->scheduleScriptFunc(6, 0, false);
    engine->onEvent = [this](const FakeScriptEngine::Received& r) {
        journal.push_back("script " + std::to_string(r.handler));
    };
    scheduler->runFrame(0.1f);
    // The first step started the clocks but also ran p.update, which must not show up in the list
    // checked below.
    journal.clear();

    std::thread worker([this] {
        scheduler->queueMainThreadTask([this] {
            journal.push_back("queued 1");
            // Queued from inside a queued task, so it waits for the next step; a task that queues
            // itself again thus cannot keep a step from ending.
            scheduler->queueMainThreadTask([this] { journal.push_back("queued later"); });
        });
        scheduler->queueMainThreadTask([this] { journal.push_back("queued 2"); });
    });
    // With the worker joined first, both tasks are in the queue before the step, and the expected
    // order does not depend on thread timing.
    worker.join();
    scheduler->runFrame(0.1f);
    EXPECT_EQ(journal, (Journal{"p.update", "p.tick", "script 6", "script 5", "queued 1", "queued 2"}));
    journal.clear();
    scheduler->runFrame(0.1f);
    EXPECT_EQ(journal.back(), "queued later");
}

TEST_F(SchedulerTest, WorkQueuedFromManyThreadsRunsOnTheMainThreadInQueueOrder) {
    constexpr int kThreads = 4;
    constexpr int kEach = 2000;
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::pair<int, int>> ran;  // touched on the main thread only
    bool allOnMain = true;
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            // t and i are copied into the task because it may run after the loop has moved on; the
            // rest is captured by reference, as those locals outlive the last step.
            for (int i = 0; i < kEach; ++i)
                scheduler->queueMainThreadTask([&, t, i] {
                    ran.emplace_back(t, i);
                    allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
                });
            ++finished;
        });
    }
    // Steps run while the workers are still queueing.
    while (finished.load() < kThreads) scheduler->runFrame(0);
    for (auto& w : workers) w.join();
    // The last tasks may have been queued after the final step of the loop took its batch, so one
    // more step is needed once the workers are done.
    scheduler->runFrame(0);

    ASSERT_EQ(ran.size(), static_cast<size_t>(kThreads * kEach));
    EXPECT_TRUE(allOnMain);
    // Order is promised within a thread only, as the threads interleave freely. Expecting 0, 1, 2
    // and so on for each thread exposes a lost, doubled or swapped task.
    std::vector<int> next(kThreads, 0);
    for (const auto& [t, i] : ran) {
        EXPECT_EQ(i, next[t]) << "thread " << t;
        next[t] = i + 1;
    }
}

TEST_F(SchedulerTest, EmptyQueuedFunctionIsLoggedAndDropped) {
    LogCapture log;
    // Calling an empty std::function throws, so it must be dropped before the step would run it;
    // the task queued after it shows that the rest of the queue goes on.
    scheduler->queueMainThreadTask(std::function<void()>());
    bool ran = false;
    scheduler->queueMainThreadTask([&ran] { ran = true; });
    scheduler->runFrame(0);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(log.contains("empty function"));
}

}  // namespace scheduler_test
}  // namespace bolt
