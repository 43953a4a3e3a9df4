// Lookups by name pattern on the main thread: a recursive search over 2,001 nodes with an ordinary
// expression and with one whose repeat count is a million, and one expression that backtracks
// without end over a single name of 38 and of 1,024 letters (given up past its bound, with a
// warning the benchmark keeps off the terminal). Each figure is the time of one lookup; the last
// benchmark runs lookups made to cost as much as they can over 2,000 names and reports the worst.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/ActionBenchSupport.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/nodes/NodeNameSearch.h"
#include "bolt/scene/nodes/SceneHooksInstall.h"

namespace bolt {
namespace node_names_bench {

// A root with `count` children named n1, n2...: or, with `name` given, children of that name.
RefPtr<Node> tree(int count, const std::string& name = std::string()) {
    RefPtr<Node> root(Node::create());
    for (int i = 1; i <= count; ++i) {
        Node* child = Node::create();
        child->setName(name.empty() ? "n" + std::to_string(i) : name);
        root->addChild(child);
    }
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    return root;
}

void lookup(benchmark::State& state, const RefPtr<Node>& root, const std::string& pattern, int expected) {
    setLogToStandardStreams(false);
    int matched = 0;
    for (auto _ : state) {
        matched = 0;
        root->enumerateChildren(pattern, [&matched](Node*) {
            ++matched;
            return false;
        });
    }
    setLogToStandardStreams(true);
    if (matched != expected) state.SkipWithError("the lookup found another number of nodes");
}

bool ready() {
    if (!bench_support::actionBenchDirector()) return false;
    installSceneGraphHooks();
    return true;
}

void recursiveOverManyNodes(benchmark::State& state) {
    if (!ready()) return state.SkipWithError("no director");
    RefPtr<Node> root(Node::create());
    root->addChild(tree(2000).get());
    lookup(state, root, "//n1[0-9]", 10);
}
BENCHMARK(recursiveOverManyNodes)->Unit(benchmark::kMillisecond);

void millionRepeatsOverManyNodes(benchmark::State& state) {
    if (!ready()) return state.SkipWithError("no director");
    RefPtr<Node> root(Node::create());
    root->addChild(tree(2000).get());
    lookup(state, root, "//a{1000000}", 0);
}
BENCHMARK(millionRepeatsOverManyNodes)->Unit(benchmark::kMillisecond);

void backtrackingOverOneName(benchmark::State& state) {
    if (!ready()) return state.SkipWithError("no director");
    const RefPtr<Node> root = tree(1, std::string(static_cast<std::size_t>(state.range(0)), 'a'));
    lookup(state, root, "(a|aa)*c", 0);
}
BENCHMARK(backtrackingOverOneName)->Arg(38)->Arg(1024)->Unit(benchmark::kMillisecond);

// Expressions that backtrack as long as the engine lets them, each over 2,000 names that keep them
// just short of giving up on any one name: one lookup spends its whole budget of steps. Reports the
// slowest lookup (worst_ms) and the steps it took; every lookup must have run out of its budget.
void worstCaseLookups(benchmark::State& state) {
    if (!ready()) return state.SkipWithError("no director");
    struct Case {
        const char* pattern;
        std::size_t nameLength;
    };
    const Case cases[] = {
        {"(.*).*\\1b", 850}, {"(.*)\\1\\1\\1b", 1000}, {"(a|aa)*c", 22},      {"(a|aa)*c", 14},
        {"//(a|aa)*c", 20},  {"(?=(a|aa)*c)a*|x", 20}, {"a*a*a*a*a*a*c", 40}, {"(?:a|a)*(?:a|a)*c", 30},
    };
    std::vector<RefPtr<Node>> roots;
    for (const Case& c : cases) roots.push_back(tree(2000, std::string(c.nameLength, 'a')));
    setLogToStandardStreams(false);
    double worstMs = 0;
    std::size_t worstSteps = 0;
    bool allRanOut = true;
    for (auto _ : state) {
        for (std::size_t i = 0; i < roots.size(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            const node_name_detail::LookupReport report =
                node_name_detail::lookUpNames(*roots[i], cases[i].pattern, [](Node*) { return false; });
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            allRanOut = allRanOut && report.ranOutOfSteps;
            if (ms > worstMs) {
                worstMs = ms;
                worstSteps = report.steps;
            }
        }
    }
    setLogToStandardStreams(true);
    state.counters["worst_ms"] = worstMs;
    state.counters["worst_steps"] = static_cast<double>(worstSteps);
    state.counters["lookups"] = static_cast<double>(roots.size());
    if (!allRanOut) state.SkipWithError("a lookup ended before its budget ran out");
}
BENCHMARK(worstCaseLookups)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace node_names_bench
}  // namespace bolt
