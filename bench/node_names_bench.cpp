// Lookups by name pattern on the main thread: a recursive search over 2,001 nodes with an ordinary
// expression and with one whose repeat count is a million, and one expression that backtracks
// without end over a single name of 38 and of 1,024 letters (given up past its bound, with a
// warning the benchmark keeps off the terminal). Each figure is the time of one lookup.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/ActionBenchSupport.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/scene/nodes/Node.h"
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

}  // namespace node_names_bench
}  // namespace bolt
