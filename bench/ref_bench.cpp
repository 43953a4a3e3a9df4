// Cost per object of the reference-counting paths every frame leans on.
#include <benchmark/benchmark.h>

#include <vector>

#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/Ref.h"

namespace bolt {
namespace ref_bench {

class Plain : public Ref {
public:
    Plain() = default;
};

// Time per item when each iteration handles `items` of them.
benchmark::Counter timePer(int64_t items) {
    return benchmark::Counter(static_cast<double>(items),
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One retain and one release of a live object (the count never reaches zero).
void retainRelease(benchmark::State& state) {
    auto* object = new Plain();
    for (auto _ : state) {
        object->retain();
        object->release();
        benchmark::DoNotOptimize(object);
    }
    object->release();
    state.counters["per_object"] = timePer(1);
}
BENCHMARK(retainRelease);

// N live objects autoreleased once each and the pool cleared, as at the end of a frame; the objects
// survive (they were retained), so this is the pool's own cost per entry.
void autoreleaseAndClear(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<Plain*> objects(n);
    for (auto& object : objects) object = new Plain();
    AutoreleasePool* pool = AutoreleasePoolManager::getInstance()->getCurrentPool();
    for (auto _ : state) {
        for (Plain* object : objects) {
            object->retain();
            object->autorelease();
        }
        pool->clear();
    }
    for (Plain* object : objects) object->release();
    state.counters["per_object"] = timePer(state.range(0));
}
BENCHMARK(autoreleaseAndClear)->Arg(1000);

// The full life of a create()d object nobody keeps: made, autoreleased, deleted at the clear.
void createAutoreleaseAndClear(benchmark::State& state) {
    const auto n = state.range(0);
    AutoreleasePool* pool = AutoreleasePoolManager::getInstance()->getCurrentPool();
    for (auto _ : state) {
        for (int64_t i = 0; i < n; ++i) (new Plain())->autorelease();
        pool->clear();
    }
    state.counters["per_object"] = timePer(n);
}
BENCHMARK(createAutoreleaseAndClear)->Arg(1000);

}  // namespace ref_bench
}  // namespace bolt
