#pragma once

// What the benchmarks of per-frame actions share: the director the nodes need, and a scheduler of
// their own whose only per-frame callback is its action manager, as the director registers it.

#include <benchmark/benchmark.h>

#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/scene/actions/ActionManager.h"

namespace bolt {
namespace bench_support {

// Nodes take the director's scheduler and action manager when made, so the director comes first,
// with the tables it builds them from.
inline Director* actionBenchDirector() {
    static Director* made = [] {
        ActionManager::installDirectorHooks();
        Renderer::installDirectorHooks();
        return Director::getInstance();
    }();
    return made;
}

// Nodes given its manager are stepped by frame(): the scheduler's real frame step.
struct ActionStepper {
    ActionStepper() : scheduler(new Scheduler()), manager(new ActionManager()) {
        scheduler->scheduleUpdate(manager, Scheduler::PRIORITY_SYSTEM, false);
    }
    ~ActionStepper() {
        scheduler->unscheduleEverything();
        manager->release();
        scheduler->release();
    }
    ActionStepper(const ActionStepper&) = delete;
    ActionStepper& operator=(const ActionStepper&) = delete;

    void frames(int count, float dt) {
        for (int frame = 0; frame < count; ++frame) scheduler->runFrame(dt);
    }

    Scheduler* scheduler;
    ActionManager* manager;
};

// Seconds of action manager per frame, and per node within a frame, for a benchmark whose every
// iteration steps the same number of frames of the same nodes.
inline void setFrameCounters(benchmark::State& state, int frames, int nodes) {
    state.counters["per_frame"] = benchmark::Counter(
        frames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["per_node_frame"] =
        benchmark::Counter(static_cast<double>(frames) * nodes,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace bench_support
}  // namespace bolt
