// The scheduler's per-frame cost: one runFrame with many per-frame callbacks and timers.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bolt/director/Scheduler.h"

namespace bolt {
namespace scheduler_bench {

class Ticker : public Ref {
public:
    void update(float dt) { total += dt; }
    void tick(float dt) { total += dt; }
    float total = 0.0f;
};

benchmark::Counter timePer(int64_t items) {
    return benchmark::Counter(static_cast<double>(items),
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

struct Fixture {
    explicit Fixture(int count) : scheduler(new Scheduler()) {
        for (int i = 0; i < count; ++i) targets.push_back(new Ticker());
    }
    ~Fixture() {
        scheduler->release();
        for (Ticker* t : targets) t->release();
    }
    Scheduler* scheduler;
    std::vector<Ticker*> targets;
};

// Per-frame callbacks spread over the three priority lists, as nodes and managers register them.
void everyFrameCallbacks(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Fixture f(count);
    for (int i = 0; i < count; ++i) f.scheduler->scheduleUpdate(f.targets[i], (i % 3) - 1, false);
    for (auto _ : state) f.scheduler->runFrame(1.0f / 60);
    benchmark::DoNotOptimize(f.targets[0]->total);
    state.counters["per_callback"] = timePer(count);
}
BENCHMARK(everyFrameCallbacks)->Arg(1000);

// One timer per target, firing every frame (interval 0), the busiest case.
void timers(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Fixture f(count);
    for (Ticker* t : f.targets)
        f.scheduler->scheduleMemberCallback(static_cast<SEL_SCHEDULE>(&Ticker::tick), t, 0.0f, false);
    for (auto _ : state) f.scheduler->runFrame(1.0f / 60);
    benchmark::DoNotOptimize(f.targets[0]->total);
    state.counters["per_timer"] = timePer(count);
}
BENCHMARK(timers)->Arg(1000);

// The figure for a busy frame: 1,000 per-frame callbacks and 1,000 timers in the same step.
void callbacksAndTimers(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Fixture f(count * 2);
    for (int i = 0; i < count; ++i) f.scheduler->scheduleUpdate(f.targets[i], 0, false);
    for (int i = count; i < count * 2; ++i)
        f.scheduler->scheduleMemberCallback(static_cast<SEL_SCHEDULE>(&Ticker::tick), f.targets[i], 0.0f,
                                            false);
    for (auto _ : state) f.scheduler->runFrame(1.0f / 60);
    benchmark::DoNotOptimize(f.targets[0]->total);
}
BENCHMARK(callbacksAndTimers)->Arg(1000);

}  // namespace scheduler_bench
}  // namespace bolt
