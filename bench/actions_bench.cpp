// The action manager's share of a frame: 10,000 nodes each running a move, an eased rotation and a
// fade in sequence, stepped for 600 frames (ten seconds at 60 fps) through the scheduler's real
// frame step with only the action manager registered, as the director registers it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/ActionBenchSupport.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/scene/actions/ActionEase.h"
#include "bolt/scene/actions/ActionTransform.h"
#include "bolt/scene/actions/ActionVisual.h"
#include "bolt/scene/actions/Sequence.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {
namespace actions_bench {

constexpr int kNodes = 10000;
constexpr int kFrames = 600;
constexpr float kFrameTime = 1.0f / 60.0f;

// The running nodes on a scheduler of their own.
struct World {
    World() {
        nodes.reserve(kNodes);
        for (int i = 0; i < kNodes; ++i) {
            Node* node = Node::create();
            node->retain();
            node->setActionManager(stepper.manager);
            node->onEnter();
            nodes.push_back(node);
        }
    }
    ~World() {
        for (Node* node : nodes) {
            node->onExit();
            node->setActionManager(nullptr);
            node->release();
        }
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Durations differ a little from node to node so the sequences do not switch members in the
    // same frame; each sequence ends just inside the 600 frames.
    void startActions() {
        for (int i = 0; i < kNodes; ++i) {
            const float spread = static_cast<float>(i % 7) * 0.05f;
            auto* move = MoveBy::create(2.5f + spread, Vec2(120.0f, -40.0f));
            auto* rotate = EaseSineInOut::create(RotateBy::create(4.0f - spread, 270.0f));
            auto* fade = FadeTo::create(3.0f, static_cast<uint8_t>(i % 200));
            nodes[static_cast<size_t>(i)]->runAction(Sequence::create(move, rotate, fade));
        }
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }

    bench_support::ActionStepper stepper;
    std::vector<Node*> nodes;
};

void sequencesOnManyNodes(benchmark::State& state) {
    if (!bench_support::actionBenchDirector()) {
        state.SkipWithError("no director");
        return;
    }
    World world;
    for (auto _ : state) {
        state.PauseTiming();
        world.startActions();
        state.ResumeTiming();
        world.stepper.frames(kFrames, kFrameTime);
        state.PauseTiming();
        if (world.stepper.manager->getNumberOfRunningActionsInTarget(world.nodes[0]) != 0)
            state.SkipWithError("the sequences did not finish within the frames");
        for (Node* node : world.nodes) node->stopAllActions();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(world.nodes.back()->getPosition());
    bench_support::setFrameCounters(state, kFrames, kNodes);
}
BENCHMARK(sequencesOnManyNodes)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace actions_bench
}  // namespace bolt
