// Lookups by name pattern on the main thread: a recursive search over 2,001 nodes with an ordinary
// expression and with one whose repeat count is a million, and one expression that backtracks
// without end over a single name of 38 and of 1,024 letters (given up past its bound, with a
// warning the benchmark keeps off the terminal). Each figure is the time of one lookup; the
// worst-case benchmark runs lookups made to cost as much as they can over 2,000 names and reports
// the worst. The scene benchmarks run the lookups a game makes over scenes shaped like a game's,
// whole walks and lookups that stop at their first match ("(first)"): a scene of 1,000 layers of 50
// enemies; a wide one of 20,000 nodes, 50 a layer, a label below every seventh; 20,000 children
// all named "tile"; and 20 panels of 10 buttons.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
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

// ---- lookups over scenes shaped like a game's ----

Node* named(Node* parent, const std::string& name) {
    Node* node = Node::create();
    node->setName(name);
    parent->addChild(node);
    return node;
}

RefPtr<Node> layersScene() {
    RefPtr<Node> root(Node::create());
    for (int layer = 1; layer <= 1000; ++layer) {
        Node* group = named(root.get(), "layer_" + std::to_string(layer));
        for (int i = 1; i <= 50; ++i) named(group, "enemy_" + std::to_string(i));
    }
    return root;
}

RefPtr<Node> wideScene() {
    static const char* const kinds[] = {"enemy", "bullet", "coin", "tile", "button"};
    RefPtr<Node> root(Node::create());
    Node* layer = nullptr;
    for (int i = 1; i <= 20000; ++i) {
        if ((i - 1) % 50 == 0) layer = named(root.get(), "layer_" + std::to_string(i));
        Node* node = named(layer, std::string(kinds[i % 5]) + "_" + std::to_string(i));
        if (i % 7 == 0) named(node, "label");
    }
    return root;
}

RefPtr<Node> sameNameScene() {
    RefPtr<Node> root(Node::create());
    for (int i = 0; i < 20000; ++i) named(root.get(), "tile");
    return root;
}

RefPtr<Node> panelsScene() {
    RefPtr<Node> root(Node::create());
    for (int panel = 1; panel <= 20; ++panel) {
        Node* group = named(root.get(), "panel" + std::to_string(panel));
        for (int button = 1; button <= 10; ++button) named(group, "button" + std::to_string(button));
    }
    return root;
}

// One lookup over a scene made once per program: a whole walk, or one that stops at its first match.
// Reports the nodes offered per lookup; a lookup cut short by its budget is an error, and so is a
// "first match" lookup that matched nothing: it would time a whole walk under that name.
void sceneLookup(benchmark::State& state, RefPtr<Node> (*scene)(), const std::string& pattern, bool first) {
    if (!ready()) return state.SkipWithError("no director");
    // Google Benchmark runs a case several times over: each scene is made once.
    static std::map<RefPtr<Node> (*)(), RefPtr<Node>> made;
    RefPtr<Node>& root = made[scene];
    if (!root) {
        root = scene();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }
    node_name_detail::LookupReport report;
    for (auto _ : state) {
        report = node_name_detail::lookUpNames(*root, pattern, [first](Node*) { return first; });
        benchmark::DoNotOptimize(report);
    }
    state.counters["offered"] = static_cast<double>(report.callbacks);
    if (report.ranOutOfSteps) state.SkipWithError("the lookup ran out of steps");
    if (first && report.callbacks != 1) state.SkipWithError("the first-match lookup offered no node");
}

struct SceneCase {
    const char* scene;
    RefPtr<Node> (*make)();
    const char* pattern;
    bool first;
};

const SceneCase sceneCases[] = {
    {"layers", layersScene, "//layer_1", true},
    {"layers", layersScene, "//enemy_1", true},
    {"layers", layersScene, "layer_1", true},
    {"layers", layersScene, "//player", false},
    {"wide", wideScene, "//enemy_\\d+", false},
    {"wide", wideScene, "//label", false},
    {"wide", wideScene, "//coin_.*", false},
    {"wide", wideScene, "layer_\\d+/tile_.*", false},
    {"wide", wideScene, "layer_1/.*", false},
    {"wide", wideScene, "//enemy_5", true},
    {"wide", wideScene, "//tile_19998", true},
    {"wide", wideScene, "layer_.*/..", false},
    {"wide", wideScene, "//label/..", false},
    {"wide", wideScene, "//layer_1", false},
    {"wide", wideScene, "//.*", false},
    {"same", sameNameScene, "tile", false},
    {"same", sameNameScene, "t.*", false},
    {"same", sameNameScene, "//tile", false},
    {"same", sameNameScene, "tile", true},
    {"same", sameNameScene, "//tile", true},
    {"same", sameNameScene, "//t[a-z]+e", false},
    {"small", panelsScene, "panel7/button3", true},
    {"small", panelsScene, "panel.*/button3", false},
    {"small", panelsScene, "//button3", true},
    {"small", panelsScene, "//button10", false},
    {"small", panelsScene, "panel20", false},
};

const bool sceneCasesRegistered = [] {
    for (const SceneCase& c : sceneCases) {
        const std::string name =
            std::string("scene/") + c.scene + "/" + c.pattern + (c.first ? " (first)" : "");
        benchmark::RegisterBenchmark(name.c_str(), sceneLookup, c.make, std::string(c.pattern), c.first)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace node_names_bench
}  // namespace bolt
